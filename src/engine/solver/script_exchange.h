#pragma once
// Exchange of one iteration's linear system with the external solver script
// "./ComputeSVD.m", through text files in the current working directory.
//
// Files written (created or truncated, 8-bit text, LF line ends):
//   "MatA.csv"   header "U<TAB>R<TAB>H<TAB>A" (unknowns, equations, thickness
//                unknowns, arrivals; no TAB after the last), then one line per
//                equation holding its U coefficients, each written with
//                FormatReal and followed by a TAB. The columns follow the
//                unknown layout (engine/physics/unknown_layout.h): H counts
//                the thicknesses of the receivers and of the sources not tied
//                to one; a tied source has no columns of its own.
//   "VectB.csv"  R, then one data value per line (FormatReal).
// Files read (number grammar of NumberReader; lines beyond those needed and
// tokens after the needed ones on a line are ignored):
//   "VectX.csv"      one value per line: the U unknowns in column order.
//   "VectX_std.csv"  two numbers per unknown; the second is its standard
//                    deviation, the first is ignored. When a line holds only
//                    one number, the second is taken from the next line.
//   "rms.csv"        its first number: the root-mean-square misfit.
// Values are in grid units, as the system is.
//
// The files are written through OutputFile (temporary file renamed into
// place). An exchange file that is a symbolic link is refused, never
// followed. A result file must hold exactly the values asked for (further
// tokens on a value's line excepted), and deviations and the misfit must
// not be negative.
//
// Errors: InputOutputError for a file that cannot be written, deleted or
// read ("File not found: \"VectX.csv\"", "Access denied: ..."), for a token
// that is not a number or a file that ends before all numbers were read
// ("Invalid input in \"VectX.csv\", line 3, column 1: ..."), for a result
// file the script did not produce or whose values are wrong in count or
// sign ("Invalid result in \"VectX_std.csv\", line ..."), for a symbolic
// link, and for a script that runs past its time limit.
// ArithmeticError when the system holds a NaN or an infinity.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/solver/sparse_system.h"

namespace stratovel {

inline constexpr const char* kSystemMatrixFile = "MatA.csv";
inline constexpr const char* kDataVectorFile = "VectB.csv";
inline constexpr const char* kSolutionFile = "VectX.csv";
inline constexpr const char* kSolutionDeviationFile = "VectX_std.csv";
inline constexpr const char* kMisfitFile = "rms.csv";
inline constexpr const char* kSolverScript = "./ComputeSVD.m";

inline constexpr const char* kExchangeLockFile = ".stratovel-exchange.lock";

// Polled while the script runs; returning true stops it.
using CancelCheck = std::function<bool()>;

// Keeps the exchange files of the working directory private to one run: an
// exclusive flock on kExchangeLockFile in `directory`, held from
// construction to destruction (a run holds it from its start to its end).
// The lock file stays in place; the lock goes with the process, so a killed
// run leaves nothing to clean up. Throws InputOutputError when another run
// (of this or another process) holds it, or when the lock file cannot be
// created or is a symbolic link.
class ScriptExchangeLock {
 public:
  explicit ScriptExchangeLock(const std::string& directory = ".");
  ~ScriptExchangeLock();
  ScriptExchangeLock(const ScriptExchangeLock&) = delete;
  ScriptExchangeLock& operator=(const ScriptExchangeLock&) = delete;

 private:
  int fd_ = -1;
};

// Writes the system matrix without ever holding it densely.
void WriteSystemMatrix(const SparseSystem& system, const std::string& path = kSystemMatrixFile);

void WriteDataVector(const SparseSystem& system, const std::string& path = kDataVectorFile);

// Runs commandLine through "/bin/sh -c" in the working directory and waits
// for the shell to end. The child has the program's environment, standard
// input and standard error; its standard output goes to /dev/null. Its exit
// status is not used. When cancelRequested (polled about every 100 ms)
// returns true, the child's whole process group is killed and RunCancelled
// is thrown. When timeoutSeconds > 0 and the shell has not ended after that
// long, its process group is killed and InputOutputError is thrown. Throws
// InputOutputError when the shell cannot be started.
void RunShellCommand(const std::string& commandLine, const CancelCheck& cancelRequested = {},
                     double timeoutSeconds = 0.0);

// "./ComputeSVD.m MatA.csv VectB.csv " followed by FormatReal(regularization).
std::string SolverCommandLine(double currentRegularization);

// Deletes the three result files, runs the solver script with the current
// regularisation and checks that it produced all three; a missing one throws
// InputOutputError("The solver script ./ComputeSVD.m did not produce
// VectX.csv"). Results of an earlier call are therefore never taken for new
// ones. timeoutSeconds (0: none) bounds the call as in RunShellCommand.
void RunSolverScript(double currentRegularization, const CancelCheck& cancelRequested = {},
                     double timeoutSeconds = 0.0);

// The values of a result file's text (source names it in messages): count
// values, one per line (with deviations, the second number of each pair),
// nothing but blanks after the last value's line, deviations not negative.
std::vector<double> ParseResultValues(std::string_view text, const std::string& source, int count,
                                      bool deviations);

// The first unknownCount values of "VectX.csv" (unknownCount >= 0).
std::vector<double> ReadSolution(int unknownCount, const std::string& path = kSolutionFile);

// The unknownCount standard deviations of "VectX_std.csv".
std::vector<double> ReadSolutionDeviations(int unknownCount,
                                           const std::string& path = kSolutionDeviationFile);

// The first number of a file, e.g. ReadSingleValue("rms.csv").
double ReadSingleValue(const std::string& path);

// The iteration's misfit: ReadSingleValue of "rms.csv", refused when negative.
double ReadMisfit(const std::string& path = kMisfitFile);

}  // namespace stratovel
