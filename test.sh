#!/usr/bin/env bash
# Sets up what the tests need (Debian packages), builds, and runs every test.
# Usage: ./test.sh [build-dir] [extra cmake arguments...]
# Stops, naming them, when the tests' packages cannot be installed or found.
set -euo pipefail
cd "$(dirname "$0")"

tools/need-packages.sh cmake g++ make pkg-config libgtest-dev libvterm-dev python3-pyte nodejs tmux groff-base

build=${1:-build}
shift || true
tests/xterm/install.sh "$build/xterm"  # xterm.js, the renderer tests' third emulator
cmake -S . -B "$build" -DBUILD_TESTING=ON -DQDOC_REQUIRE_TESTS=ON "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$(nproc)"
