#!/bin/sh
# Sets everything up, then runs every test through ctest.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
