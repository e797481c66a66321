#!/bin/sh
# Sets everything up, then starts the program.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
exec ./build/src/ui/stratovel
