#!/usr/bin/env bash
# Installs xterm.js (npm's @xterm/headless, the version package-lock.json
# beside this script pins) under DIR/node_modules, npm's cache in DIR too,
# for the renderer's tests (tests/support/xterm_screen.js). Installs node
# and npm from Debian where they are missing.
# Usage: tests/xterm/install.sh DIR
set -euo pipefail
src=$(cd "$(dirname "$0")" && pwd)
dir=$1
command -v node >/dev/null || "$src/../../tools/need-packages.sh" nodejs
command -v npm >/dev/null || "$src/../../tools/need-packages.sh" npm
if cmp -s "$src/package-lock.json" "$dir/package-lock.json" && [ -f "$dir/node_modules/@xterm/headless/package.json" ]; then
  exit 0
fi
mkdir -p "$dir"
cp "$src/package.json" "$src/package-lock.json" "$dir/"
(cd "$dir" && npm ci --no-audit --no-fund --cache "$dir/npm-cache" --loglevel=error >/dev/null)
