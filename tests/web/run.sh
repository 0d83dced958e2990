#!/usr/bin/env bash
# The page (the web build) in headless Chromium against the shared screen
# model, from file:// and over HTTP from 127.0.0.1, and for everyone who
# opens it: touch, the wheel, print, find, screen readers, no scripts
# (tests/web/page_test.py, tests/web/reach.py).
# Leaves the run's screenshots as <web-build-dir>/web.png and, on a phone,
# web-phone.png (docs/ holds one of each).
# Usage: tests/web/run.sh [web-build-dir] [unix-build-dir]
set -euo pipefail
cd "$(dirname "$0")/../.."

tools/need-packages.sh emscripten chromium-headless-shell fonts-dejavu-core poppler-utils python3 cmake g++ make pkg-config libgtest-dev libvterm-dev

web=${1:-build-web}
unix=${2:-build}
source tests/support/checks.sh
trap 'rm -f "$build_log"' EXIT
build "the page" cmake --preset web -B "$web" -DQDOC_WERROR=ON
build "the page" cmake --build "$web" -j2
build "the screen model's tool" cmake -S . -B "$unix" -DBUILD_TESTING=ON
build "the screen model's tool" cmake --build "$unix" -j2 --target web_model_frames
page=$web/viewer/index.html
echo "the page: $(wc -c <"$page") bytes, $(gzip -9n <"$page" | wc -c) gzipped" >&2
python3 tests/web/page_test.py "$page" "$unix/tests/web/web_model_frames" "$web/web.png"
