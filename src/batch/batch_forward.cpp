/*
 * Compares a saved result table with the survey: the table is forward-modelled into a Model, whose
 * residuals go to a file and whose misfit figures go to out.
 */
#include "batch/batch_forward.h"

#include "common/errors.h"
#include "common/output_file.h"
#include "engine/physics/model_misfit.h"
#include "output/pick_residuals.h"
#include "session/forward_session.h"

namespace stratovel {

bool ForwardModelSavedTable(const Survey& survey, const BatchOptions& options, std::ostream& out,
                            std::ostream& err) {
  if (options.ForwardTablePath.empty()) return false;
  // Registered before the IsProtectedFile check below and held until return, so that the check
  // covers the table too.
  const OverwriteProtection tableProtection(options.ForwardTablePath);
  const Model model = ForwardModelTable(options.ForwardTablePath, survey, options.RunSettings);
  const std::string path = ForwardResidualsPath(options.ForwardTablePath, options.OutputDirectory);
  if (IsProtectedFile(path))
    throw InputOutputError("The residuals are not written over an input file \"" + path + "\"");
  if (!options.OutputDirectory.empty()) PrepareOutputDirectory(options.OutputDirectory);
  WritePickResiduals(path, model);
  // Needs at least one entry in MisfitHistory, since back() on an empty container is undefined.
  const IterationMisfit& misfit = model.MisfitHistory.back();
  out << "Tabulated model misfit: " << ForwardMisfitText(misfit) << '\n'
      << "Tabulated misfit per shot: " << PerShotText(misfit) << '\n';
  err << "Residuals written to " << path << '\n';
  return true;
}

}  // namespace stratovel
