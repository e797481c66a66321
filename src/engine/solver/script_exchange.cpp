/*
 * Trades a linear system for its solution with a separately run script, using files as the only
 * shared state. The writers check the system and expand its sparse rows into dense text as they
 * go. The script then runs in a shell that is watched for cancellation and a time limit, and the
 * readers turn the result text into checked numbers. Both input files must be written before the
 * script runs, and results read only afterwards, since each run first deletes the old ones. None
 * of these functions takes the lock itself; a ScriptExchangeLock has to be held around the whole
 * sequence.
 */
#include "engine/solver/script_exchange.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "common/errors.h"
#include "common/file_error.h"
#include "common/format_real.h"
#include "common/number_reader.h"
#include "common/output_file.h"

extern char** environ;

namespace stratovel {

namespace {

// FormatReal(0.0) followed by a TAB, many times over.
void AppendZeroFields(OutputFile& file, std::int64_t count) {
  // Built once, on the first call. Each field takes two characters, so the text is 8192 characters
  // long.
  static const std::string zeros = [] {
    std::string text;
    for (int i = 0; i < 4096; ++i) text += "0\t";
    return text;
  }();
  constexpr std::int64_t kPerChunk = 4096;
  // A count of 5000 writes 8192 characters and then 1808. A count of zero writes nothing, which is
  // the case between neighbouring nonzero columns.
  while (count > 0) {
    const std::int64_t now = count < kPerChunk ? count : kPerChunk;
    file.Write(std::string_view(zeros).substr(0, static_cast<std::size_t>(2 * now)));
    count -= now;
  }
}

void RequireFinite(double value, const char* what) {
  if (!std::isfinite(value))
    throw ArithmeticError(std::string("The ") + what +
                          " holds a value that is not a finite number");
}

void CheckRowLayout(const SparseSystem& system) {
  // The sign test has to come first: an EquationCount of -1, cast to an unsigned size and
  // increased by one, wraps to 0 and would match an empty RowStart. A system without equations
  // still needs its one row start.
  if (system.UnknownCount < 0 || system.EquationCount < 0 ||
      system.RowStart.size() != static_cast<std::size_t>(system.EquationCount) + 1)
    throw std::invalid_argument("SparseSystem: row starts do not match the equation count");
}

// Exchange files are plain files; a symbolic link under their name could
// point the program or the script at any other file.
void RefuseSymbolicLink(const std::string& path) {
  struct stat info {};
  // lstat examines the link itself, where stat would report its target. A path that does not exist
  // yet passes, as it must before the first write.
  if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
    throw InputOutputError("The exchange file \"" + path +
                           "\" is a symbolic link; it must be a plain file");
}

std::string InvalidResult(const NumberReader& reader, std::size_t offset) {
  return "Invalid result in \"" + reader.Source() + "\", line " +
         std::to_string(reader.Locate(offset).Line) + ": ";
}

bool FileExists(const char* path) {
  struct stat info {};
  return ::stat(path, &info) == 0;
}

// A file that is already absent counts as success, since a first run has no earlier results. If
// the name is a symbolic link, unlink removes the link and leaves its target alone.
void DeleteIfPresent(const char* path) {
  if (::unlink(path) != 0 && errno != ENOENT) ThrowFileError(errno, path);
}

// Kills the child's process group and reaps the shell. The shell is not yet
// reaped when this runs, so the group id cannot have been reused.
void KillAndReap(pid_t child) {
  ::kill(-child, SIGKILL);
  // The wait blocks until the killed shell is collected, so it does not linger as a zombie. A
  // signal arriving meanwhile only restarts the wait.
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

// True once the child has ended (or can no longer be waited for).
bool ChildEnded(pid_t child, bool block) {
  int status = 0;
  for (;;) {
    // With WNOHANG, waitpid returns 0 while the child is still running, which gives the false
    // below. A blocking call returns only for an ended child or an error.
    const pid_t result = ::waitpid(child, &status, block ? 0 : WNOHANG);
    if (result == child) return true;
    if (result == 0) return false;
    if (errno != EINTR) return true;  // ECHILD: SIGCHLD ignored, nothing to wait for
  }
}

pid_t SpawnShell(const std::string& commandLine) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

  // Own process group, so that a cancel reaches the script's interpreter
  // too; default signal dispositions and mask whatever the program set.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  // Ignored signals stay ignored across exec, so a program that ignores SIGPIPE, for example,
  // would otherwise pass that on to the script.
  for (int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGCHLD}) sigaddset(&defaults, signal);
  sigset_t noMask;
  sigemptyset(&noMask);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &noMask);
  // Group 0 makes the child leader of a new group whose id equals its own pid. KillAndReap relies
  // on this when it signals -child.
  posix_spawnattr_setpgroup(&attributes, 0);
  // The attributes set above take effect only when their flags are given here.
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::string shell = "sh";
  std::string option = "-c";
  std::string command = commandLine;
  // The argument array needs writable char pointers, hence the local string copies, which must
  // outlive the spawn call.
  char* arguments[] = {shell.data(), option.data(), command.data(), nullptr};
  pid_t child = -1;
  // posix_spawn returns its error code directly, so errno is not consulted.
  const int error = ::posix_spawn(&child, "/bin/sh", &actions, &attributes, arguments, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0)
    throw InputOutputError("Cannot start /bin/sh: " + std::string(std::strerror(error)));
  return child;
}

}  // namespace

void WriteSystemMatrix(const SparseSystem& system, const std::string& path) {
  CheckRowLayout(system);
  RefuseSymbolicLink(path);
  OutputFile file(path);
  file.Write(std::to_string(system.UnknownCount) + "\t" + std::to_string(system.EquationCount) +
             "\t" + std::to_string(system.ThicknessCount) + "\t" +
             std::to_string(system.ArrivalCount) + "\n");
  for (int row = 0; row < system.EquationCount; ++row) {
    // The first column not yet written in this row. With 5 unknowns and entries v in column 1 and
    // w in column 3, the line gets the fields 0, v, 0, w, 0: one zero before each entry and one to
    // fill the row.
    std::int64_t nextColumn = 0;
    for (std::int64_t e = system.RowStart[row]; e < system.RowStart[row + 1]; ++e) {
      const std::int64_t column = system.Column[e];
      // Since nextColumn is one past the previous entry, this rejects duplicate columns as well as
      // descending ones, and negative ones because it starts at 0.
      if (column < nextColumn || column >= system.UnknownCount)
        throw std::invalid_argument("SparseSystem: columns out of order or out of range");
      RequireFinite(system.Value[e], "system matrix");
      AppendZeroFields(file, column - nextColumn);
      file.Write(FormatReal(system.Value[e]));
      file.Write("\t");
      nextColumn = column + 1;
    }
    AppendZeroFields(file, system.UnknownCount - nextColumn);
    file.Write("\n");
  }
  file.Close();
}

void WriteDataVector(const SparseSystem& system, const std::string& path) {
  if (system.EquationCount < 0 ||
      system.Data.size() != static_cast<std::size_t>(system.EquationCount))
    throw std::invalid_argument("SparseSystem: data vector does not match the equation count");
  RefuseSymbolicLink(path);
  OutputFile file(path);
  file.Write(std::to_string(system.EquationCount) + "\n");
  for (double value : system.Data) {
    RequireFinite(value, "data vector");
    file.Write(FormatReal(value));
    file.Write("\n");
  }
  file.Close();
}

void RunShellCommand(const std::string& commandLine, const CancelCheck& cancelRequested,
                     double timeoutSeconds) {
  const pid_t child = SpawnShell(commandLine);
  const bool timed = timeoutSeconds > 0;
  if (!cancelRequested && !timed) {
    ChildEnded(child, true);
    return;
  }
  using Clock = std::chrono::steady_clock;
  // The steady clock keeps the limit unaffected by changes to the system time. Without a limit the
  // deadline is simply now, and is never tested.
  const auto deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(timed ? timeoutSeconds : 0.0));
  constexpr auto kPollInterval = std::chrono::milliseconds(10);
  constexpr int kPollsPerCancelCheck = 10;
  for (int poll = 0;; ++poll) {
    // Tested before the deadline and the cancel check, so a script that has already ended counts
    // as finished even if its time has just run out.
    if (ChildEnded(child, false)) return;
    if (timed && Clock::now() >= deadline) {
      KillAndReap(child);
      throw InputOutputError(
          "The solver script did not finish within " + FormatReal(timeoutSeconds) +
          " s and was stopped (time limit ScriptTimeoutSeconds): " + commandLine);
    }
    // Poll 0 qualifies, so a cancel that is already pending stops the script at once; after that,
    // ten sleeps of 10 ms separate the checks.
    if (cancelRequested && poll % kPollsPerCancelCheck == 0) {
      bool cancel = false;
      // A callback that throws must not leave the script running unattended and still writing
      // exchange files, so the child is stopped before the exception travels on.
      try {
        cancel = cancelRequested();
      } catch (...) {
        KillAndReap(child);
        throw;
      }
      if (cancel) {
        KillAndReap(child);
        throw RunCancelled();
      }
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

std::string SolverCommandLine(double currentRegularization) {
  return std::string(kSolverScript) + " " + kSystemMatrixFile + " " + kDataVectorFile + " " +
         FormatReal(currentRegularization);
}

void RunSolverScript(double currentRegularization, const CancelCheck& cancelRequested,
                     double timeoutSeconds) {
  const char* results[] = {kSolutionFile, kSolutionDeviationFile, kMisfitFile};
  for (const char* file : results) DeleteIfPresent(file);
  RunShellCommand(SolverCommandLine(currentRegularization), cancelRequested, timeoutSeconds);
  // The shell's exit status is not looked at, so the presence of these files is the only sign here
  // that the script did its work.
  for (const char* file : results) {
    if (!FileExists(file))
      throw InputOutputError(std::string("The solver script ") + kSolverScript +
                             " did not produce " + file);
  }
}

std::vector<double> ParseResultValues(std::string_view text, const std::string& source, int count,
                                      bool deviations) {
  // A negative count cast to an unsigned size would ask for an enormous vector.
  if (count < 0) throw std::invalid_argument("A negative number of values was requested");
  NumberReader reader(text, source);
  std::vector<double> values(static_cast<std::size_t>(count));
  for (double& value : values) {
    // Reads past the first number of the pair, so that the next read yields the deviation.
    if (deviations) reader.ReadNumber();
    value = reader.ReadNumber();
    if (deviations && value < 0)
      throw InputOutputError(InvalidResult(reader, reader.TokenStart()) +
                             "the standard deviation " + FormatReal(value) + " is negative");
    reader.SkipLine();
  }
  // With count 3 and four values in the text, the loop stops after the third line and the fourth
  // value is caught here. A count of 0 accepts only blank text.
  if (!reader.OnlyBlanksRemain()) {
    // The script solved a system of another size (or wrote something else).
    NumberReader rest = reader;
    // This read serves only to move on to the first surplus token, so that the message can name
    // its line. Whether that token is a number does not matter, so a failure is dropped.
    try {
      rest.ReadNumber();
    } catch (const InputOutputError&) {
    }
    throw InputOutputError(InvalidResult(rest, rest.TokenStart()) + "more than the " +
                           std::to_string(count) + " values of the system's unknowns");
  }
  return values;
}

std::vector<double> ReadSolution(int unknownCount, const std::string& path) {
  RefuseSymbolicLink(path);
  return ParseResultValues(ReadTextFile(path), path, unknownCount, false);
}

std::vector<double> ReadSolutionDeviations(int unknownCount, const std::string& path) {
  RefuseSymbolicLink(path);
  return ParseResultValues(ReadTextFile(path), path, unknownCount, true);
}

double ReadSingleValue(const std::string& path) {
  RefuseSymbolicLink(path);
  const std::string text = ReadTextFile(path);
  NumberReader reader(text, path);
  return reader.ReadNumber();
}

double ReadMisfit(const std::string& path) {
  const double misfit = ReadSingleValue(path);
  if (misfit < 0)
    throw InputOutputError("Invalid result in \"" + path + "\", line 1: the misfit " +
                           FormatReal(misfit) + " is negative");
  return misfit;
}

ScriptExchangeLock::ScriptExchangeLock(const std::string& directory) {
  const std::string path = directory + "/" + kExchangeLockFile;
  // O_NOFOLLOW makes open fail with ELOOP on a symbolic link. O_CLOEXEC keeps the descriptor out
  // of the spawned shell: a flock belongs to the open file, so a surviving child with a copy would
  // keep the lock held after this run ended.
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    if (errno == ELOOP)
      throw InputOutputError("The lock file \"" + path +
                             "\" is a symbolic link; it must be a plain file");
    ThrowFileError(errno, path);
  }
  // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting for the other run.
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // Saved because the close that follows may overwrite errno. The descriptor is closed by hand
    // because the destructor does not run for an object whose constructor throws.
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    if (error == EWOULDBLOCK)
      throw InputOutputError(
          "Another run is using the solver script's exchange files in this directory (lock \"" +
          path + "\"); wait until it has ended, or start this run in another directory");
    ThrowFileError(error, path);
  }
}

ScriptExchangeLock::~ScriptExchangeLock() {
  if (fd_ >= 0) ::close(fd_);  // releases the lock
}

}  // namespace stratovel
