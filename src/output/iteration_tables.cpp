/*
 * Names, writes and clears the numbered result tables of a run. An IterationTables object fixes
 * the directory and base name when it is built, and Write takes the number from the model, so the
 * same model number always leads to the same path. RemoveIterationTables goes the other way: it
 * parses names back to numbers, collects the matching tables, and only then deletes them in
 * numeric order. Both directions share kInfix and kSuffix, so a change to either constant changes
 * what is written and what is recognised together.
 */
#include "output/iteration_tables.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "common/file_error.h"
#include "common/output_file.h"
#include "output/result_table.h"

namespace stratovel {

namespace {

const char* const kInfix = "_it";
const char* const kSuffix = ".csv";

std::string TableName(const std::string& baseName, int iteration) {
  return baseName + kInfix + std::to_string(iteration) + kSuffix;
}

// The iteration number of "<baseName>_it<N>.csv", 0 for any other name.
long long IterationOfTable(const std::string& name, const std::string& baseName) {
  const std::string prefix = baseName + kInfix;
  const std::string suffix = kSuffix;
  // Equal length is refused too, since a number needs at least one digit: for base "a", "a_it.csv"
  // has 8 characters, just prefix plus suffix. The length test also keeps prefix and suffix from
  // overlapping.
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return 0;
  const std::string digits =
      name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  // Refusing a leading zero keeps "a_it07.csv" from passing as table 7. A number of more than nine
  // digits is not taken for a table.
  if (digits.empty() || digits.size() > 9 || digits[0] == '0') return 0;
  long long number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number;
}

}  // namespace

IterationTables::IterationTables(const Survey& survey, std::string outputDirectory)
    : directory_(std::move(outputDirectory)), baseName_(survey.InputBaseName) {
  if (directory_.empty()) directory_ = survey.InputDirectory;
}

std::string IterationTables::PathOf(int iteration) const {
  const std::string name = TableName(baseName_, iteration);
  if (directory_.empty()) return name;
  return (std::filesystem::path(directory_) / name).string();
}

std::string IterationTables::Write(const Model& model, bool flagColumns) const {
  const std::string path = PathOf(model.IterationNo);
  SaveResults(path, model, flagColumns);
  return path;
}

std::vector<std::string> RemoveIterationTables(const std::string& directory,
                                               const std::string& baseName, int fromIteration) {
  namespace fs = std::filesystem;
  const fs::path folder = directory.empty() ? fs::path(".") : fs::path(directory);
  // With the error code, a directory that is absent or cannot be opened gives an empty result
  // instead of an exception.
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return {};
  std::vector<std::pair<long long, std::string>> stale;
  for (const fs::directory_entry& entry : entries) {
    const long long iteration = IterationOfTable(entry.path().filename().string(), baseName);
    // The first test drops names that are not tables even when fromIteration is 0 or negative.
    if (iteration < 1 || iteration < fromIteration) continue;
    const std::string path = directory.empty()
                                 ? entry.path().filename().string()
                                 : (fs::path(directory) / entry.path().filename()).string();
    if (IsProtectedFile(path) || !IsResultTableFile(path)) continue;
    stale.emplace_back(iteration, path);
  }
  // Pairs sort by number first, so table 2 goes before table 10, which sorting by name would
  // reverse.
  std::sort(stale.begin(), stale.end());
  std::vector<std::string> removed;
  for (const auto& [iteration, table] : stale) {
    // A table that has vanished since the scan is neither reported nor an error. Another failure
    // throws at once, with the lower-numbered tables already deleted.
    if (::unlink(table.c_str()) == 0)
      removed.push_back(table);
    else if (errno != ENOENT)
      ThrowFileError(errno, table);
  }
  return removed;
}

}  // namespace stratovel
