// The iteration tables of an earlier run are removed by name and content:
// only "<base>_it<N>.csv" files from the given N on that begin with a result
// table's header and are no input of the run.

#include "output/iteration_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/output_file.h"
#include "support/temp_dir.h"

namespace stratovel {
namespace {

namespace fs = std::filesystem;

// The header of a two-layer result table.
const char* const kTable = "x\ty\tv0\tv1\tstd_v1\td0\tstd_d0\t\n0\t0\t1\t2\t0.1\t3\t0.5\t\n";

std::vector<std::string> Names(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(RemoveIterationTables, RemovesOnlyThatBaseNamesTablesFromTheGivenIteration) {
  testing::TempDir dir;
  for (const char* name :
       {"site_it1.csv", "site_it2.csv", "site_it3.csv", "site_it10.csv", "site_it03.csv",
        "site_itx.csv", "site.A_it3.csv", "other_it3.csv", "site_it3.csv.bak", "site.csv"})
    dir.Write(name, kTable);
  fs::create_directory(dir.File("site_it4.csv"));                          // not a file: left alone
  fs::create_symlink(dir.File("site_it1.csv"), dir.File("site_it5.csv"));  // a link: left
  const std::string folder = dir.Path().string() + "/";
  EXPECT_EQ(RemoveIterationTables(folder, "site", 3),
            (std::vector<std::string>{folder + "site_it3.csv", folder + "site_it10.csv"}));
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{
                                   "other_it3.csv", "site.A_it3.csv", "site.csv", "site_it03.csv",
                                   "site_it1.csv", "site_it2.csv", "site_it3.csv.bak",
                                   "site_it4.csv", "site_it5.csv", "site_itx.csv"}));
}

// Files named like tables that are not result tables, or that are an input
// of the run, stay whatever their name.
TEST(RemoveIterationTables, KeepsWhatIsNotAResultTableOrIsAnInput) {
  testing::TempDir dir;
  dir.Write("s_it2.csv", "500 20 3.5 2\n");                        // known velocities
  dir.Write("s_it3.csv", "x\ty\tv0\tv1\n");                        // a header of no layer count
  dir.Write("s_it4.csv", "x\ty\tv0\t");                            // no line end
  dir.Write("s_it5.csv", "");                                      // empty
  dir.Write("s_it6.csv", std::string("x\ty\tv0\t\n1\t2\t3\t\n"));  // one layer: a table
  dir.Write("s_it7.csv", kTable);
  dir.Write("s_it8.csv",
            "x\ty\tv0\tv1\tstd_v1\td0\tstd_d0\tflag_v1\tflag_d0\t\n");  // flags: a table
  const OverwriteProtection input(dir.File("s_it7.csv"), kKnownVelocityFileKind);
  const std::string folder = dir.Path().string() + "/";
  EXPECT_EQ(RemoveIterationTables(folder, "s", 1),
            (std::vector<std::string>{folder + "s_it6.csv", folder + "s_it8.csv"}));
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"s_it2.csv", "s_it3.csv", "s_it4.csv",
                                                         "s_it5.csv", "s_it7.csv"}));
}

}  // namespace
}  // namespace stratovel
