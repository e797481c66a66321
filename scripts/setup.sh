#!/bin/sh
# Installs every system package the project needs (Debian 12, as root) and
# configures and builds the project into build/. Quick when all is in place.
set -eu
cd "$(dirname "$0")/.."

PACKAGES="build-essential cmake pkg-config clang-format qt6-base-dev libgl-dev \
libopenblas-dev liblapacke-dev libgtest-dev googletest octave xvfb xauth \
libqcustomplot-dev qt6-svg-dev libgdal-dev libsuitesparse-dev libscotch-dev libsegyio-dev"

# shellcheck disable=SC2086
sh scripts/install_packages.sh $PACKAGES

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
