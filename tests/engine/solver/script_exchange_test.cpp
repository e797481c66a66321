/*
 * Tests the hand-over of a linear system to an external solver script through text files in the
 * working directory. The tests follow the data: a SparseSystem is written as matrix and vector
 * files, a shell command or script is run, and the solution, deviations and misfit are read back.
 * The fixture gives each of its tests a directory of its own, and the parameterized suites derive
 * from it, so fixed file names cannot clash. Failures are mostly checked by message text, which
 * ErrorText extracts. The last suite runs the shipped script on systems small enough to solve by
 * hand.
 */
#include "engine/solver/script_exchange.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/errors.h"
#include "common/format_real.h"
#include "engine/run/inversion_run.h"
#include "support/temp_dir.h"

namespace stratovel {
namespace {

namespace fs = std::filesystem;

// Every test works in a fresh temporary directory as the working directory,
// because the exchange files have fixed relative names.
class ScriptExchangeTest : public ::testing::Test {
 protected:
  // previous_ takes the old working directory in the initializer list, before the body moves into
  // dir_; read after the move, it would name the temporary directory itself. The working directory
  // belongs to the whole process, so these tests cannot run side by side in threads.
  ScriptExchangeTest() : previous_(fs::current_path()) { fs::current_path(dir_.Path()); }
  // The body runs before the members are destroyed, so the process has already left the temporary
  // directory when dir_ goes away.
  ~ScriptExchangeTest() override { fs::current_path(previous_); }

  // Read resolves the name against the working directory, whereas Write goes through dir_. Both
  // reach the same file as long as a test does not change directory itself.
  static std::string Read(const std::string& name) { return testing::ReadAll(name); }
  void Write(const std::string& name, const std::string& text) const { dir_.Write(name, text); }
  static void MakeExecutable(const std::string& name) { ::chmod(name.c_str(), 0755); }

  testing::TempDir dir_;
  fs::path previous_;
};

// Builds a system from dense rows (row-major, one vector per equation).
SparseSystem SystemFromRows(int unknownCount, const std::vector<std::vector<double>>& rows,
                            const std::vector<double>& data) {
  // Compressed rows: RowStart gets one entry more than there are rows, and row r occupies the
  // positions RowStart[r] up to but excluding RowStart[r + 1]. The rows {1, 0, 0.5} and {0, 2.25,
  // 1e-6} give Column {0, 2, 1, 2}, Value {1, 0.5, 2.25, 1e-6} and RowStart {0, 2, 4}. The
  // remaining counts keep their defaults unless the test sets them.
  SparseSystem system;
  system.UnknownCount = unknownCount;
  system.EquationCount = static_cast<int>(rows.size());
  system.RowStart = {0};
  for (const auto& row : rows) {
    for (int u = 0; u < unknownCount; ++u) {
      // Each row must hold at least unknownCount entries, since row[u] is not bounds-checked.
      // Zeros are dropped here, so the writer has to put them back from the gaps between columns.
      if (row[u] != 0.0) {
        system.Column.push_back(u);
        system.Value.push_back(row[u]);
      }
    }
    // Appended for empty rows too: an all-zero row repeats the previous offset, which keeps the
    // row count right.
    system.RowStart.push_back(static_cast<std::int64_t>(system.Column.size()));
  }
  system.Data = data;
  return system;
}

// Runs the call and returns the message of the InputOutputError it throws. Exceptions of other
// types pass through and fail the test.
template <typename Call>
std::string ErrorText(Call call) {
  try {
    call();
  } catch (const InputOutputError& error) {
    return error.what();
  }
  // Returned when nothing was thrown. The text contains none of the messages the tests look for,
  // so a missing error fails the comparison and shows up in its output.
  return "no InputOutputError";
}

// --- Writing the exchange files -------------------------------------------

TEST_F(ScriptExchangeTest, WritesSmallSystemByteForByte) {
  // 1 source, 1 receiver, 2 arrivals, 2 layers: H = (2-1)*(1+1) = 2.
  SparseSystem system = SystemFromRows(3, {{1, 0, 0.5}, {0, 2.25, 1e-6}}, {5, 21.5});
  system.ThicknessCount = 2;
  system.ArrivalCount = 2;
  system.SourceCount = 1;
  system.ReceiverCount = 1;
  system.LayerCount = 2;

  WriteSystemMatrix(system);
  WriteDataVector(system);

  // The header holds the unknowns, the equations and the two counts set above. Each matrix field
  // is followed by a tab, the last one included, and zeros are written out. The vector file starts
  // with its length, then has one value per line.
  EXPECT_EQ(Read("MatA.csv"), "3\t2\t2\t2\n1\t0\t0.5\t\n0\t2.25\t1E-6\t\n");
  EXPECT_EQ(Read("VectB.csv"), "2\n5\n21.5\n");
}

TEST_F(ScriptExchangeTest, StreamedMatrixMatchesDenseRendering) {
  // Oracle: each row rendered field by field from a dense copy. The sizes
  // cross the zero-run chunks and the write buffer several times.
  struct Case {
    const char* name;
    int unknowns;
    int rows;
    // Chance of each entry being nonzero: 0.0 leaves the row empty, 1.0 fills it, and 0.0002 over
    // 100,000 columns gives about 20 values per row with long runs of zeros between them.
    double density;
  };
  const Case cases[] = {
      {"no unknowns", 0, 3, 0.0},
      {"no equations", 5, 0, 0.0},
      {"all zero rows", 7, 4, 0.0},
      {"full rows", 6, 3, 1.0},
      {"wide sparse rows", 100000, 7, 0.0002},
  };
  // The fixed seed makes a failing case come back on the next run with the same standard library.
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> value(-1000.0, 1000.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<double>> rows(c.rows, std::vector<double>(c.unknowns, 0.0));
    for (auto& row : rows) {
      for (double& entry : row)
        if (unit(random) < c.density) entry = value(random);
      // The check on unknowns is needed because back() on an empty vector is undefined. Zero runs
      // that reach the end of a row are covered by the case with all-zero rows.
      if (c.unknowns > 0 && c.density > 0.0) row.back() = 1.5;  // a value in the last column
    }
    SparseSystem system = SystemFromRows(c.unknowns, rows, std::vector<double>(c.rows, 0.25));
    // Two different numbers, so that swapping these header fields would change the file; in the
    // small system above both are 2.
    system.ThicknessCount = 4;
    system.ArrivalCount = 9;

    std::string expected = std::to_string(c.unknowns) + "\t" + std::to_string(c.rows) + "\t4\t9\n";
    for (const auto& row : rows) {
      // The oracle formats numbers with FormatReal as well, so this test is about layout, zero
      // runs and buffering. The spelling of numbers is pinned by the byte-for-byte test.
      for (double entry : row) expected += FormatReal(entry) + "\t";
      expected += "\n";
    }
    WriteSystemMatrix(system);
    EXPECT_EQ(Read("MatA.csv"), expected);
  }
}

TEST_F(ScriptExchangeTest, WriteFailuresAreReported) {
  SparseSystem system = SystemFromRows(1, {{2.0}}, {1.0});
  // The fresh directory has no missing-dir, so the file cannot be opened. The message must contain
  // the path as it was passed in.
  EXPECT_NE(ErrorText([&] {
              WriteSystemMatrix(system, "missing-dir/MatA.csv");
            }).find("missing-dir/MatA.csv"),
            std::string::npos);
  EXPECT_NE(ErrorText([&] {
              WriteDataVector(system, "missing-dir/VectB.csv");
            }).find("missing-dir/VectB.csv"),
            std::string::npos);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // A value that is not finite is reported as ArithmeticError, not InputOutputError, hence
  // EXPECT_THROW here: ErrorText would let it through.
  EXPECT_THROW(WriteSystemMatrix(SystemFromRows(1, {{inf}}, {1.0})), ArithmeticError);
  EXPECT_THROW(WriteDataVector(SystemFromRows(1, {{1.0}}, {nan})), ArithmeticError);
}

// --- Reading the result files ---------------------------------------------

enum class ResultFile { kSolution, kDeviations, kSingleValue };

struct ReadCase {
  const char* name;
  ResultFile file;
  const char* text;
  // Number of unknowns the reader is told to expect; not used for kSingleValue, which takes one
  // number from the file.
  int count;
  std::vector<double> expected;  // empty together with invalid: "Invalid input in ..."
  bool invalid;
};

class ResultReadTest : public ScriptExchangeTest, public ::testing::WithParamInterface<ReadCase> {};

// Writes the text of the case to a file and reads it with the function its kind selects. Invalid
// cases must fail with a message naming the file and a line; the others must give the expected
// values.
TEST_P(ResultReadTest, ReadsAsTheExchangeRequires) {
  const ReadCase& c = GetParam();
  Write("result.csv", c.text);
  // Brings the three readers to one return type, so a single value becomes a list of one and the
  // comparison below serves all kinds.
  auto read = [&]() -> std::vector<double> {
    switch (c.file) {
      case ResultFile::kSolution:
        return ReadSolution(c.count, "result.csv");
      case ResultFile::kDeviations:
        return ReadSolutionDeviations(c.count, "result.csv");
      case ResultFile::kSingleValue:
        return {ReadSingleValue("result.csv")};
    }
    return {};
  };
  if (c.invalid) {
    const std::string text = ErrorText(read);
    // rfind with start position 0 can match only at the very beginning, which makes this a prefix
    // test. The line number and the rest of the message are left open.
    EXPECT_EQ(text.rfind("Invalid input in \"result.csv\", line ", 0), 0u) << text;
    return;
  }
  const std::vector<double> values = read();
  ASSERT_EQ(values.size(), c.expected.size());
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_DOUBLE_EQ(values[i], c.expected[i]) << i;
}

// A number ends at a blank and the rest of its line is skipped, so "0.25 0.3" gives 0.25, while
// "0.25,0.3" is one malformed field. Blank lines after the last expected value are accepted, but
// they cannot stand in for a missing one. With zero unknowns an empty file is valid; a single
// value needs at least one number.
const ReadCase kReadCases[] = {
    {"blank_separated_rest_ignored", ResultFile::kSolution, "0.25 0.3\n", 1, {0.25}, false},
    {"comma_is_no_separator", ResultFile::kSolution, "0.25,0.3\n", 1, {}, true},
    {"one_value_per_line", ResultFile::kSolution, "1\n-2.5e-3\n3E2\n", 3, {1, -0.0025, 300}, false},
    {"cr_and_crlf_line_ends", ResultFile::kSolution, "1 9\r2 9\r\n3 9\n", 3, {1, 2, 3}, false},
    {"surplus_blank_lines_ignored", ResultFile::kSolution, "4\n5\n\n \n", 2, {4, 5}, false},
    {"ends_early", ResultFile::kSolution, "1\n2\n", 3, {}, true},
    {"only_blanks_remain", ResultFile::kSolution, "1\n2\n  \t\n\n", 3, {}, true},
    {"nan_is_no_number", ResultFile::kSolution, "NaN\n", 1, {}, true},
    {"zero_unknowns_read_nothing", ResultFile::kSolution, "", 0, {}, false},
    {"second_number_of_each_line",
     ResultFile::kDeviations,
     "1\t0.5\n2\t0.25\n",
     2,
     {0.5, 0.25},
     false},
    {"first_number_ignored", ResultFile::kDeviations, "7 0.02\n", 1, {0.02}, false},
    // "0.02" alone pairs with "0.03" of the next line; that line's rest is
    // skipped, so the second deviation comes from "5 0.04".
    {"second_from_next_line",
     ResultFile::kDeviations,
     "0.02\n0.03 8\n5 0.04\n",
     2,
     {0.03, 0.04},
     false},
    {"deviation_missing", ResultFile::kDeviations, "1 0.5\n2\n", 2, {}, true},
    {"first_number_of_file", ResultFile::kSingleValue, "0.125 junk\nmore\n", 1, {0.125}, false},
    {"empty_file", ResultFile::kSingleValue, "", 1, {}, true},
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

// The names become part of the test names, so they must be unique and consist of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ResultReadTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptExchangeTest, MissingResultFileIsNamed) {
  // No result file has been written in the fresh directory, and the call relies on the default
  // file name, which the message must then show.
  const std::string text = ErrorText([] { ReadSolution(1); });
  EXPECT_NE(text.find("File not found"), std::string::npos) << text;
  EXPECT_NE(text.find("VectX.csv"), std::string::npos) << text;
}

// --- Running the script ---------------------------------------------------

TEST(SolverCommandLine, EndsInTheFormattedRegularization) {
  // The expected strings fix the number format the script receives. Digits are cut off, not
  // rounded: 1/6 and 1/24 both end in 6, where rounding would give a final 7. Small values use an
  // exponent with a capital E and no padding, as in 1E-6.
  const struct {
    double regularization;
    const char* expected;
  } cases[] = {
      {0.0, "./ComputeSVD.m MatA.csv VectB.csv 0"},
      {6.0, "./ComputeSVD.m MatA.csv VectB.csv 6"},
      {1.0 / 6.0, "./ComputeSVD.m MatA.csv VectB.csv 0.16666666666666"},
      {1.0 / 24.0, "./ComputeSVD.m MatA.csv VectB.csv 0.04166666666666"},
      {1e-6, "./ComputeSVD.m MatA.csv VectB.csv 1E-6"},
  };
  for (const auto& c : cases) EXPECT_EQ(SolverCommandLine(c.regularization), c.expected);
}

TEST_F(ScriptExchangeTest, ShellRunsInWorkingDirectoryWithEnvironment) {
  ::setenv("STRATOVEL_EXCHANGE_TEST", "from-parent", 1);
  // The program's own standard output goes to a file for the call, so that
  // anything the command prints there would be seen.
  std::fflush(stdout);
  // Keeps a second descriptor for the real standard output so it can be put back after the call.
  // The flush before it matters: text still buffered would otherwise end up in captured.txt.
  const int savedStdout = ::dup(STDOUT_FILENO);
  const int captured = ::open("captured.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(captured, STDOUT_FILENO);
  // The command ends with status 3 and the call must still return normally: a nonzero exit is not
  // an error at this level.
  RunShellCommand(
      "echo printed; pwd -P > where.txt; echo $STRATOVEL_EXCHANGE_TEST > env.txt; exit 3");
  ::dup2(savedStdout, STDOUT_FILENO);
  ::close(savedStdout);
  ::close(captured);
  ::unsetenv("STRATOVEL_EXCHANGE_TEST");

  // "printed" went to the command's standard output and must not have reached that of the program.
  // The checks wait until the descriptors are restored, so that their own output is not captured.
  EXPECT_EQ(Read("captured.txt"), "");
  // pwd -P prints the path with symbolic links resolved, so the temporary path has to be made
  // canonical before the two are compared.
  EXPECT_EQ(Read("where.txt"), fs::canonical(dir_.Path()).string() + "\n");
  EXPECT_EQ(Read("env.txt"), "from-parent\n");
}

bool ProcessGone(pid_t pid) {
  // A killed child of the shell is reparented and reaped; until then it is a
  // zombie ("Z" in /proc/<pid>/stat).
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  // Once the process has been reaped its /proc entry disappears and the file cannot be opened.
  if (!stat) return true;
  // The first three fields are the pid, the command in parentheses and the state. Splitting at
  // blanks works here because the command, (sleep), contains none.
  std::string pidField, command, state;
  stat >> pidField >> command >> state;
  return state == "Z" || state == "X";
}

TEST_F(ScriptExchangeTest, CancelKillsTheWholeProcessGroup) {
  int polls = 0;
  // The first poll lets the command go on, which gives the shell time to start sleep and write its
  // pid; the second asks for the cancel.
  auto cancelOnSecondPoll = [&] { return ++polls >= 2; };
  // The shell puts sleep in the background and waits for it, so two processes are alive at the
  // cancel. Killing the shell alone would leave sleep running.
  EXPECT_THROW(RunShellCommand("sleep 30 & echo $! > child.txt; wait", cancelOnSecondPoll),
               RunCancelled);
  // After the cancel request the callback must not be asked again.
  EXPECT_EQ(polls, 2);

  const pid_t sleeper = std::atoi(Read("child.txt").c_str());
  // atoi gives 0 for text without a number, so this stops the test when the pid was not recorded.
  ASSERT_GT(sleeper, 0);
  bool gone = false;
  // Waits up to 200 × 10 ms = 2 s, because the process may vanish slightly after the call returns.
  // That is far below the 30 s of sleep, so a process that merely finished by itself cannot pass
  // for a killed one.
  for (int i = 0; i < 200 && !gone; ++i) {
    gone = ProcessGone(sleeper);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone) << "the script's own child survived the cancel";
}

TEST_F(ScriptExchangeTest, TimeoutKillsTheWholeProcessGroup) {
  const auto start = std::chrono::steady_clock::now();
  // The empty callback means no cancel is possible, leaving the limit of 0.3 s to end the command.
  // Unlike a cancel, which throws RunCancelled, a timeout is an InputOutputError.
  const std::string text =
      ErrorText([] { RunShellCommand("sleep 30 & echo $! > child.txt; wait", {}, 0.3); });
  EXPECT_NE(text.find("did not finish within 0.3 s"), std::string::npos) << text;
  // Well above the limit to allow for a slow machine, yet below the 30 s that waiting for sleep
  // would take.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  const pid_t sleeper = std::atoi(Read("child.txt").c_str());
  ASSERT_GT(sleeper, 0);
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    gone = ProcessGone(sleeper);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone) << "the script's own child survived the time limit";
}

TEST_F(ScriptExchangeTest, CommandWithinItsTimeLimitEndsNormally) {
  RunShellCommand("echo done > done.txt", {}, 30.0);
  EXPECT_EQ(Read("done.txt"), "done\n");
}

TEST_F(ScriptExchangeTest, SecondRunInTheSameDirectoryIsRefused) {
  // Held in an optional so that the lock can be released in the middle of the test by reset().
  std::optional<ScriptExchangeLock> first;
  first.emplace();
  // The second lock is taken in the same process and must be refused as well, so the exclusion
  // also holds between two runs inside one program.
  const std::string text = ErrorText([] { ScriptExchangeLock second; });
  EXPECT_NE(text.find("Another run is using the solver script's exchange files"), std::string::npos)
      << text;
  // Another process is refused too (flock locks are shared by nothing else).
  EXPECT_NE(std::system("flock -n .stratovel-exchange.lock true"), 0);
  // Destroying the first lock must free the directory; a new lock then succeeds even if the lock
  // file is still there.
  first.reset();
  EXPECT_NO_THROW(ScriptExchangeLock again);
}

TEST_F(ScriptExchangeTest, SymbolicLinkInPlaceOfAnExchangeFileIsRefused) {
  Write("victim.txt", "precious\n");
  // The three links stand where the fixed names are expected and point to one file, so writing
  // through either of the first two would alter victim.txt.
  for (const char* name : {kSystemMatrixFile, kDataVectorFile, kSolutionFile})
    ASSERT_EQ(::symlink("victim.txt", name), 0);
  const SparseSystem system = SystemFromRows(1, {{1.0}}, {2.0});
  for (const std::string& text :
       {ErrorText([&] { WriteSystemMatrix(system); }), ErrorText([&] { WriteDataVector(system); }),
        ErrorText([] { ReadSolution(1); })})
    EXPECT_NE(text.find("is a symbolic link"), std::string::npos) << text;
  // An error message alone would not show that the target was left untouched before the refusal.
  EXPECT_EQ(Read("victim.txt"), "precious\n");
}

struct WrongResult {
  const char* name;
  ResultFile file;
  const char* text;
  // The complete message, compared for equality, including the line number and the offending
  // value.
  const char* message;
};

void PrintTo(const WrongResult& c, std::ostream* os) {
  *os << c.name;
}

class WrongResultTest : public ScriptExchangeTest,
                        public ::testing::WithParamInterface<WrongResult> {};

// Covers files that parse as numbers but cannot be a result, plus one number out of range. Both
// list readers are told to expect 2 values.
TEST_P(WrongResultTest, IsRefusedNamingTheFileAndLine) {
  const WrongResult& c = GetParam();
  Write("result.csv", c.text);
  const std::string text = ErrorText([&] {
    switch (c.file) {
      case ResultFile::kSolution:
        ReadSolution(2, "result.csv");
        break;
      case ResultFile::kDeviations:
        ReadSolutionDeviations(2, "result.csv");
        break;
      case ResultFile::kSingleValue:
        // ReadMisfit takes the place of ReadSingleValue here, because the case is about the sign
        // of the misfit.
        ReadMisfit("result.csv");
        break;
    }
  });
  EXPECT_EQ(text, c.message);
}

// Blank lines after the last value are tolerated, but a further number is not. 1e999 exceeds the
// largest double, about 1.8e308, and is refused instead of being read as infinity.
const WrongResult kWrongResults[] = {
    // A third value: the script solved a system of another size.
    {"solution_too_long", ResultFile::kSolution, "1\n2\n3\n",
     "Invalid result in \"result.csv\", line 3: more than the 2 values of the system's unknowns"},
    {"negative_deviation", ResultFile::kDeviations, "0 0.5\n1 -0.25\n",
     "Invalid result in \"result.csv\", line 2: the standard deviation -0.25 is negative"},
    {"negative_misfit", ResultFile::kSingleValue, "-0.5\n",
     "Invalid result in \"result.csv\", line 1: the misfit -0.5 is negative"},
    {"infinite_value", ResultFile::kSolution, "1\n1e999\n",
     "Invalid input in \"result.csv\", line 2, column 1: \"1e999\" is not a number"},
};

INSTANTIATE_TEST_SUITE_P(Cases, WrongResultTest, ::testing::ValuesIn(kWrongResults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptExchangeTest, CommandEndsNormallyWhileCancelIsPolled) {
  int polls = 0;
  // The callback would cancel from the 1001st poll on, far later than a single echo needs, so it
  // is polled without taking effect.
  RunShellCommand("echo done > done.txt", [&] { return ++polls > 1000; });
  EXPECT_EQ(Read("done.txt"), "done\n");
}

// Stand-in scripts (shell, not Octave) for the exchange logic around the
// solver. "stale" holds what an earlier iteration left behind.
struct ScriptCase {
  const char* name;
  std::optional<std::string> script;  // none: no script at all
  bool executable;
  // The file the error must name. When several are missing, VectX.csv is the one reported, as the
  // script that exits without writing shows.
  const char* missingFile;  // nullptr: all three results produced
};

class SolverScriptTest : public ScriptExchangeTest,
                         public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(SolverScriptTest, ResultsComeOnlyFromThisCall) {
  const ScriptCase& c = GetParam();
  Write("VectX.csv", "999\n");
  Write("VectX_std.csv", "1 999\n");
  Write("rms.csv", "999\n");
  if (c.script) {
    Write("ComputeSVD.m", *c.script);
    if (c.executable) MakeExecutable("ComputeSVD.m");
  }

  if (c.missingFile == nullptr) {
    RunSolverScript(0.5);
    // The script itself looks for VectX.csv as its first step, which proves that the old file is
    // removed before the script starts and not merely overwritten by it.
    EXPECT_FALSE(fs::exists("saw_stale.txt")) << "the script saw an earlier VectX.csv";
    EXPECT_EQ(Read("args.txt"), "MatA.csv VectB.csv 0.5\n");
    EXPECT_EQ(ReadSolution(1), std::vector<double>{1.0});
    EXPECT_EQ(ReadSolutionDeviations(1), std::vector<double>{0.5});
    EXPECT_EQ(ReadSingleValue("rms.csv"), 0.25);
    return;
  }
  EXPECT_EQ(ErrorText([] { RunSolverScript(0.0); }),
            std::string("The solver script ./ComputeSVD.m did not produce ") + c.missingFile);
  // Whatever the script did not write is gone, so it can never be read.
  for (const char* stale : {"VectX.csv", "VectX_std.csv", "rms.csv"}) {
    if (fs::exists(stale)) {
      EXPECT_NE(Read(stale).find("999"), 0u) << stale;
    }
  }
}

// The script without execute permission would write VectX.csv if it ran, so the missing file shows
// that it was not started. A script that exits with 1 is reported through its missing result, not
// through its status.
const ScriptCase kScriptCases[] = {
    {"writes_all_results",
     "#!/bin/sh\n"
     "test -e VectX.csv && echo stale > saw_stale.txt\n"
     "echo \"$@\" > args.txt\n"
     "echo 1 > VectX.csv; echo '1 0.5' > VectX_std.csv; echo 0.25 > rms.csv\n",
     true, nullptr},
    {"exits_1_without_writing", "#!/bin/sh\nexit 1\n", true, "VectX.csv"},
    {"writes_no_misfit", "#!/bin/sh\necho 1 > VectX.csv; echo '1 1' > VectX_std.csv\n", true,
     "rms.csv"},
    {"script_missing", std::nullopt, false, "VectX.csv"},
    {"script_not_executable", "#!/bin/sh\necho 1 > VectX.csv\n", false, "VectX.csv"},
};

void PrintTo(const ScriptCase& c, std::ostream* os) {
  *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, SolverScriptTest, ::testing::ValuesIn(kScriptCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The shipped Octave script --------------------------------------------

struct OctaveCase {
  const char* name;
  int unknowns;
  std::vector<std::vector<double>> rows;
  std::vector<double> data;
  double regularization;
  std::vector<double> solution;
  std::vector<double> deviations;
  double rms;
};

class ShippedScriptTest : public ScriptExchangeTest,
                          public ::testing::WithParamInterface<OctaveCase> {};

TEST_P(ShippedScriptTest, SolvesTheHandWorkedSystem) {
  const OctaveCase& c = GetParam();
  // No MakeExecutable follows: the copy takes over the permissions of the source file, which
  // therefore has to be executable.
  fs::copy_file(fs::path(STRATOVEL_SOURCE_DIR) / "ComputeSVD.m", "ComputeSVD.m");
  // Values no case expects, so a result left over from before the run would fail the comparisons
  // below.
  Write("VectX.csv", "999\n");
  Write("rms.csv", "999\n");
  SparseSystem system = SystemFromRows(c.unknowns, c.rows, c.data);
  WriteSystemMatrix(system);
  WriteDataVector(system);

  RunSolverScript(c.regularization);

  constexpr double kTolerance = 1e-12;
  const std::vector<double> solution = ReadSolution(c.unknowns);
  const std::vector<double> deviations = ReadSolutionDeviations(c.unknowns);
  // With zero unknowns this loop and the one below do nothing, and the misfit is the one number
  // checked.
  for (int u = 0; u < c.unknowns; ++u) {
    EXPECT_NEAR(solution[u], c.solution[u], kTolerance) << u;
    EXPECT_NEAR(deviations[u], c.deviations[u], kTolerance) << u;
  }
  EXPECT_NEAR(ReadSingleValue("rms.csv"), c.rms, kTolerance);
  // The first number of each deviation line is the unknown's index from 1.
  const std::vector<double> indices = ReadSolution(c.unknowns, "VectX_std.csv");
  for (int u = 0; u < c.unknowns; ++u) EXPECT_EQ(indices[u], u + 1);
}

// {{}, {}} stands for two equations without columns, {} for no equations at all. In the
// rank-deficient case the deviations are 0 because they scale with the residuals, and the fit is
// exact.
const OctaveCase kOctaveCases[] = {
    // Least squares: A'A = [2 1; 1 2], A'b = (5, 6), x = (4/3, 7/3);
    // residuals (1/3, 1/3, -1/3), sum 1/3, dof 3 - 2 = 1; (A'A)^-1 has the
    // diagonal 2/3, so each deviation is sqrt(2/3 * 1/3) = sqrt(2)/3;
    // rms = sqrt((1/3) / 3) = 1/3.
    {"overdetermined",
     2,
     {{1, 0}, {0, 1}, {1, 1}},
     {1, 2, 4},
     0.0,
     {4.0 / 3.0, 7.0 / 3.0},
     {std::sqrt(2.0) / 3.0, std::sqrt(2.0) / 3.0},
     1.0 / 3.0},
    // Rank 1: the second singular value is discarded; the minimum-norm
    // solution of x1 + x2 = 2 is (1, 1), an exact fit.
    {"rank_deficient", 2, {{1, 1}, {1, 1}, {1, 1}}, {2, 2, 2}, 0.0, {1, 1}, {0, 0}, 0.0},
    // Tikhonov with lambda 1 on diag(2, 1): filter factors 2/5 and 1/2, so
    // x = (0.8, 0.5); residuals (-0.4, -0.5), sum 0.41, rms sqrt(0.205);
    // effective dof 2 - (4/5 + 1/2) = 0.7 raised to 1; deviations
    // 0.4 * sqrt(0.41) and 0.5 * sqrt(0.41).
    {"tikhonov",
     2,
     {{2, 0}, {0, 1}},
     {2, 1},
     1.0,
     {0.8, 0.5},
     {0.4 * std::sqrt(0.41), 0.5 * std::sqrt(0.41)},
     std::sqrt(0.205)},
    // No unknowns: the data are the residuals, rms = sqrt((9 + 16) / 2).
    {"no_unknowns", 0, {{}, {}}, {3, 4}, 0.0, {}, {}, std::sqrt(12.5)},
    // No equations: nothing determines the unknowns; they stay 0.
    {"no_equations", 2, {}, {}, 0.0, {0, 0}, {0, 0}, 0.0},
};

void PrintTo(const OctaveCase& c, std::ostream* os) {
  *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ShippedScriptTest, ::testing::ValuesIn(kOctaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace stratovel
