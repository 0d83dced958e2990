#!/usr/bin/env bash
# Builds the page and the screen model's tool, then runs the page benchmark
# in headless Chromium (bench/web_page.py). Not a test: it prints figures.
# Usage: bench/web_page.sh [web-build-dir] [unix-build-dir] [loads]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/need-packages.sh emscripten chromium-headless-shell python3 cmake g++ make
web=${1:-build-web}
unix=${2:-build}
cmake --preset web -B "$web" >/dev/null
cmake --build "$web" -j2 >/dev/null
cmake -S . -B "$unix" >/dev/null
cmake --build "$unix" -j2 --target web_model_frames >/dev/null
python3 bench/web_page.py "$web/viewer/index.html" "$unix/tests/web/web_model_frames" "${3:-20}"
