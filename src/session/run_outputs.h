#pragma once
// The name of every file a run writes, in one place: the iteration tables
// "<base>_it<N>.csv" (iteration_tables.h), the best iteration's table
// "<base>_best.csv" and the exports of the final model (model_export.h,
// e.g. "<base>_cells.tif", "<base>_v1.asc", "<base>.vtk"). <base> is the
// survey's base name, in the output directory when one is given, else next
// to the survey: /data/site.csv gives /data/site_it1.csv, and with the
// output directory out, out/site_it1.csv.

#include <string>
#include <vector>

#include "output/iteration_tables.h"
#include "output/model_export.h"
#include "survey/survey.h"

namespace stratovel {

// What a run writes besides its iteration tables.
struct RunOutputs {
  std::string Directory;  // empty: next to the survey
  bool BestTable = false;
  std::vector<ExportFormat> Exports;  // each of the final model, in this order
  std::string CoordinateSystem;       // of the GIS exports; empty: none
};

class RunOutputNames {
 public:
  RunOutputNames(const Survey& survey, RunOutputs outputs);

  // The directory of the tables ("" for the working directory) and the
  // survey's base name.
  const std::string& TableDirectory() const { return tableDirectory_; }
  const std::string& BaseName() const { return baseName_; }
  const IterationTables& Tables() const { return tables_; }
  std::string IterationTable(int iteration) const { return tables_.PathOf(iteration); }
  std::string BestTable() const { return exportBase_ + "_best.csv"; }
  // The path of the exports without extension.
  const std::string& ExportBase() const { return exportBase_; }
  // The lock file of the run's outputs, "<dir>/.<base>.stratovel-run.lock":
  // one run at a time writes the files of a base (RunLock).
  std::string LockFile() const;
  // The files of one export of model (a model of the run's shape will do,
  // see ExportPaths). Throws ConversionError for an unknown coordinate
  // reference system.
  std::vector<std::string> ExportFiles(const Model& model, ExportFormat format) const;

  // Every file a run of `iterations` iterations may write whose model has
  // model's shape: the tables 1..iterations, the best table when asked,
  // then every export's files.
  std::vector<std::string> All(int iterations, const Model& model) const;

  const RunOutputs& Outputs() const { return outputs_; }

 private:
  RunOutputs outputs_;
  std::string tableDirectory_;
  std::string baseName_;
  std::string exportBase_;
  IterationTables tables_;
};

}  // namespace stratovel
