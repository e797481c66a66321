#!/bin/sh
# Runs a fixed set of batch runs over the bundled examples and the field
# picks, and prints the SHA-256 of every file they write (tables, best
# iteration, exports, the solver script's exchange files, written picks) and
# of their standard output. Two builds give the same results when their
# listings are equal:
#
#   sh tools/result_fingerprints.sh build/stratovel-batch /tmp/a > a.txt
#   sh tools/result_fingerprints.sh /old/build/stratovel-batch /tmp/b > b.txt
#   diff a.txt b.txt && echo identical
#
# OUTDIR is emptied first. Needs octave-cli for the script case (skipped
# without it).
set -eu
if [ $# -ne 2 ]; then
  echo "usage: $0 STRATOVEL-BATCH OUTDIR" >&2
  exit 2
fi
batch="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$2"
rm -rf "$out"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
records="$root/../shared/records/field_example_02/picks/field_example_02.sgt"

# run NAME ARGS...: one batch run into OUTDIR/NAME, its standard output kept.
run() {
  name="$1"
  shift
  mkdir -p "$out/$name"
  (cd "$out/$name" && "$batch" "$@" --out-dir "$out/$name" >stdout.txt 2>stderr.txt) ||
    echo "exit $?" >"$out/$name/exit.txt"
}

ex="$root/examples"
run flat "$ex/flat/flat.txt" --export asc --export tif --export xyz --export vtk --keep best
run flat-crs "$ex/flat/flat.txt" --set GridSpacing=20 --export asc --export tif --crs EPSG:32633
run dipping "$ex/dipping/dipping.txt" --elevation "$ex/dipping/ground.csv" --set GridSpacing=5 \
  --export xyz --export tif --keep best
run three-layer "$ex/three-layer/three-layer.txt" --set LayerEquations=physical \
  --set DirectWaveVelocity=all --export asc --export vtk
run three-layer-earlier "$ex/three-layer/three-layer.txt" --set GridSpacing=10 \
  --set SmoothVelocities=true --set SmoothPasses=2
for route in cholesky-P woodbury-N sparse-P eigen; do
  run "route-$route" "$ex/flat/flat.txt" --set GridSpacing=10 --set IterationCount=3 \
    --set SolverRoute=$route
done
run no-reuse "$ex/dipping/dipping.txt" --set GridSpacing=10 --set ReusePreviousSlowness=false
run summary "$ex/flat/flat.txt" --summary
if command -v octave-cli >/dev/null 2>&1; then
  mkdir -p "$out/octave"
  cp "$root/ComputeSVD.m" "$out/octave/"
  run octave "$ex/flat/flat.txt" --set GridSpacing=25 --set IterationCount=2 --solver octave
  rm -f "$out/octave/ComputeSVD.m"
fi
if [ -f "$records" ]; then
  run sgt "$records" --assign-layers 2 --set GridSpacing=2 --export xyz
  run sgt-picks "$records" --assign-layers 3 --write-picks "$out/sgt-picks/picks.txt"
  run sgt-picks-sgt "$records" --assign-layers 2 --write-picks "$out/sgt-picks-sgt/picks.sgt"
fi

# Standard error may name this run's folders: they are replaced by OUTDIR.
# The relaxation's progress lines come at time intervals, so they are left
# out.
find "$out" -name stderr.txt -exec sed -i -e "s#$out#OUTDIR#g" -e '/^Interpolating v0, sweep/d' {} +
cd "$out"
find . -type f ! -name '*.lock' | LC_ALL=C sort | xargs sha256sum
