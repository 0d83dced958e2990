#!/usr/bin/env bash
# Installs js-dos (npm, the version package-lock.json beside this script
# pins) under DIR/node_modules, npm's cache in DIR too, and lays out its
# DOSBox-X WebAssembly build in DIR/emulators for run.cjs (a folder of its
# own, read as CommonJS: the package's own is an ES module's). Installs
# node and npm from Debian where they are missing.
# Usage: tests/dos/dosbox-x/install.sh DIR
set -euo pipefail
src=$(cd "$(dirname "$0")" && pwd)
dir=$1
command -v node >/dev/null || "$src/../../../tools/need-packages.sh" nodejs
command -v npm >/dev/null || "$src/../../../tools/need-packages.sh" npm
if ! cmp -s "$src/package-lock.json" "$dir/package-lock.json" || [ ! -f "$dir/node_modules/js-dos/package.json" ]; then
  mkdir -p "$dir"
  cp "$src/package.json" "$src/package-lock.json" "$dir/"
  (cd "$dir" && npm ci --ignore-scripts --no-audit --no-fund --cache "$dir/npm-cache" --loglevel=error >/dev/null)
fi
mkdir -p "$dir/emulators"
cp "$dir"/node_modules/js-dos/dist/emulators/{emulators.js,wdosbox-x.js,wdosbox-x.wasm} "$dir/emulators/"
echo '{"type": "commonjs"}' >"$dir/emulators/package.json"
