#!/bin/sh
# Checks that the program's folders include one another in one direction
# only. Each folder may include itself and the folders listed after it:
#
#   common          (nothing)
#   survey          common
#   engine/solver   common survey
#   engine/physics  common survey engine/solver
#   engine/run      common survey engine/solver engine/physics
#   output          common survey
#   records         common survey
#   session         common survey engine output
#   batch           common survey engine output session records
#   batch_mpi       common survey engine output session batch
#   ui              common survey engine output session records
#
# Prints every include that goes the wrong way and exits 1 if there is one.
#   sh tools/check_include_layers.sh [SOURCE-ROOT]   (default: src/ beside tools/)
set -eu
src="${1:-$(cd "$(dirname "$0")/.." && pwd)/src}"

allowed() {
  case "$1" in
    common) echo "common" ;;
    survey) echo "common survey" ;;
    engine/solver) echo "common survey engine/solver" ;;
    engine/physics) echo "common survey engine/solver engine/physics" ;;
    engine/run) echo "common survey engine/solver engine/physics engine/run" ;;
    output) echo "common survey output" ;;
    records) echo "common survey records" ;;
    session) echo "common survey engine output session" ;;
    batch) echo "common survey engine output session records batch" ;;
    batch_mpi) echo "common survey engine output session batch batch_mpi" ;;
    ui) echo "common survey engine output session records ui" ;;
    *) echo "" ;;
  esac
}

status=0
for dir in common survey engine/solver engine/physics engine/run output records session batch batch_mpi ui; do
  [ -d "$src/$dir" ] || continue
  ok="$(allowed "$dir")"
  for file in $(find "$src/$dir" -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \) | sort); do
    for target in $(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file"); do
      fits=no
      for prefix in $ok; do
        case "$target" in "$prefix"/*) fits=yes ;; esac
      done
      # Headers beside the file (a Qt moc or ui header) belong to its folder.
      case "$target" in */*) ;; *) fits=yes ;; esac
      if [ "$fits" = no ]; then
        echo "${file#"$src"/}: includes \"$target\", outside $dir's layers ($ok)"
        status=1
      fi
    done
  done
done
exit "$status"
