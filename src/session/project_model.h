#pragma once
// What a project file holds of a run beyond the model's result table: the
// stations and the fit of every pick, the solution with the coverage of
// every unknown, the coverage grids of the maps, and the misfit and
// coverage of every iteration. The "Model", "Fit" and "Section" pages draw
// a model reopened from them as they drew the run's.
//
// Sections (each named with a prefix, "" for the last iteration, "best-"
// for the best one), tab-separated, numbers in the shortest form that reads
// back as the same double:
//
//   [run]                 NAME=VALUE
//   solver-route=Cholesky (P-space)
//   regularization=0
//   known-velocity-count=1
//   prior-slowness-std=0.1        the a-priori deviations (value_flags.h)
//   prior-thickness-std=1
//   prior-only-ratio=0.9
//   [stations]            kind x y, sources first, each in model order
//   source  0  0
//   receiver  2  0
//   [fits]                one line per pick: source receiver layer distance
//   0  0  1  2  1.1  0  0  1.09  1   observed predicted modelled forward
//                                    forward-modelled (modelled: 0 or 1)
//   [vectors]             name, then its values (none: an empty vector)
//   solution  0.52  0.49 ...      also solution-std, terms, equations,
//                                 ray-length, separated, known-cell,
//                                 source-ties
//   [grids]               name, layers, nx, ny, then the values by layer,
//   rays-per-cell  1  20  1  4 ...  x, y (Grid3 order); also
//                                 ray-length-per-cell, delay-equations,
//                                 delay-terms, separated-per-node,
//                                 surface-elevation
//   [misfits]             one line per iteration: system-rms refracted-rms
//                         refracted-count forward-rms forward-count picks
//                         thickness-change slowness-change step-halvings,
//                         then the number of layers L and L pairs rms count,
//                         then the number of shots S and S pairs rms count
//   [coverage]            one line per iteration: thicknesses reached
//                         constrained not-negative unseparated slownesses
//                         slownesses-constrained
//   [solver-history]      one line per iteration, as the run reported it
//
// Only the last iteration's sections carry the histories; a best iteration
// takes the first N entries of them.

#include <string>

#include "session/project_sections.h"
#include "survey/model.h"

namespace stratovel {

// Appends the sections of the model's run state, each named prefix + name;
// with histories also [misfits], [coverage] and [solver-history].
void AppendModelRunSections(std::string& text, const Model& model, const std::string& prefix,
                            bool histories);

// Reads those sections into model, whose grid geometry (LayerCount, GridNX,
// GridNY) is already that of its result table; absent sections leave their
// members empty. Throws InputOutputError through FailProjectLine for a bad
// number or a size that does not fit the model (a pick naming no station,
// a grid of another shape).
void ReadModelRunSections(const ProjectSectionLookup& find, const std::string& path,
                          const std::string& prefix, bool histories, Model& model);

}  // namespace stratovel
