#!/bin/sh
# Installs every system package the project needs (Debian 12, as root) and
# configures and builds the project into build/. Quick when all is in place.
set -eu
cd "$(dirname "$0")/.."

PACKAGES="build-essential cmake pkg-config clang-format qt6-base-dev libgl-dev \
libopenblas-dev liblapacke-dev libgtest-dev googletest octave xvfb xauth \
libqcustomplot-dev qt6-svg-dev libgdal-dev libmumps-seq-dev"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  # shellcheck disable=SC2086
  apt-get install -y --no-install-recommends $missing
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
