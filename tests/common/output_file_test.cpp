// Result files are written beside their target and moved into place: a
// failed or abandoned write leaves the old file, a planted symbolic link is
// replaced instead of followed, and the loaded survey is never overwritten.

#include "common/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/errors.h"
#include "common/file_error.h"
#include "support/temp_dir.h"

namespace stratovel {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(OutputFile, TargetKeepsItsOldContentUntilClose) {
  testing::TempDir dir;
  const std::string path = dir.Write("site_it1.csv", "old\n");
  {
    OutputFile file(path);
    file.Write("new\n");
    EXPECT_EQ(testing::ReadAll(path), "old\n");
    file.Close();
  }
  EXPECT_EQ(testing::ReadAll(path), "new\n");
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"site_it1.csv"});
}

TEST(OutputFile, AbandonedWriteLeavesNoFileBehind) {
  testing::TempDir dir;
  const std::string path = dir.Write("table.csv", "complete\n");
  {
    OutputFile file(path);
    file.Write(std::string(3u << 20, 'x'));  // more than one buffer, so bytes reach the disk
  }                                          // e.g. an exception while writing
  EXPECT_EQ(testing::ReadAll(path), "complete\n");
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"table.csv"});
}

TEST(OutputFile, PlantedSymbolicLinkIsReplacedNotFollowed) {
  testing::TempDir dir;
  const std::string victim = dir.Write("victim.txt", "precious\n");
  const std::string link = dir.File("MatA.csv");
  ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
  OutputFile file(link);
  file.Write("1\t2\n");
  file.Close();
  EXPECT_EQ(testing::ReadAll(victim), "precious\n");
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(testing::ReadAll(link), "1\t2\n");
}

// A FIFO (as a device node or a socket would be) is never replaced, not even
// with the user's consent to replace a protected file, and a FIFO that
// appears while the file is written is not replaced either.
TEST(OutputFile, WhatIsNotARegularFileIsNeverReplaced) {
  testing::TempDir dir;
  const std::string fifo = dir.File("picks.csv");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string refusal = "Not a regular file, so not replaced: \"" + fifo + "\"";
  for (const ProtectedTarget consent : {ProtectedTarget::Refuse, ProtectedTarget::Replace}) {
    try {
      WriteWholeFile(fifo, "0 0 0 0\n", consent);
      ADD_FAILURE() << "replaced";
    } catch (const InputOutputError& error) {
      EXPECT_EQ(std::string(error.what()), refusal);
    }
  }
  const std::string late = dir.File("table.csv");
  OutputFile file(late);
  file.Write("x\n");
  ASSERT_EQ(::mkfifo(late.c_str(), 0600), 0);
  EXPECT_THROW(file.Close(), InputOutputError);
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_fifo(late));
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"picks.csv", "table.csv"}));
}

TEST(OutputFile, MissingDirectoryNamesTheTarget) {
  testing::TempDir dir;
  const std::string path = dir.File("missing/table.csv");
  try {
    OutputFile file(path);
    ADD_FAILURE() << "no error";
  } catch (const InputOutputError& error) {
    EXPECT_EQ(std::string(error.what()), "File not found: \"" + path + "\"");
  }
}

TEST(OutputFile, ProtectedSurveyIsNeverOverwritten) {
  testing::TempDir dir;
  const std::string survey = dir.Write("site.xyz", "0 0 0 0\n1 1 1 1\n");
  const OverwriteProtection protection(survey);
  // The same file under another name (a hard link) is protected as well.
  const std::string alias = dir.File("alias.xyz");
  ASSERT_EQ(::link(survey.c_str(), alias.c_str()), 0);
  for (const std::string& target : {survey, alias}) {
    try {
      OutputFile file(target);
      ADD_FAILURE() << "no error for " << target;
    } catch (const InputOutputError& error) {
      EXPECT_EQ(std::string(error.what()), "Would overwrite the survey file: \"" + target + "\"");
    }
  }
  EXPECT_EQ(testing::ReadAll(survey), "0 0 0 0\n1 1 1 1\n");
  EXPECT_NO_THROW(RefuseProtectedTarget(dir.File("site_it1.csv")));
  EXPECT_TRUE(IsProtectedFile(survey));
  EXPECT_FALSE(IsProtectedFile(dir.File("site_it1.csv")));
}

// The protection lasts as long as its object (the window protects the
// survey it has loaded, not the ones before it); a moved protection keeps
// protecting.
TEST(OverwriteProtection, EndsWithItsObject) {
  testing::TempDir dir;
  const std::string first = dir.Write("first.csv", "1\n");
  const std::string second = dir.Write("second.csv", "2\n");
  {
    OverwriteProtection loaded(first);
    EXPECT_TRUE(IsProtectedFile(first));
    loaded = OverwriteProtection(second);
    EXPECT_FALSE(IsProtectedFile(first));
    EXPECT_TRUE(IsProtectedFile(second));
    const OverwriteProtection moved(std::move(loaded));
    EXPECT_TRUE(IsProtectedFile(second));
  }
  EXPECT_FALSE(IsProtectedFile(second));
  EXPECT_NO_THROW(WriteWholeFile(second, "new\n"));
  EXPECT_EQ(testing::ReadAll(second), "new\n");
  // Two protections of one file: it stays protected until both end.
  OverwriteProtection a(first);
  { const OverwriteProtection b(first); }
  EXPECT_TRUE(IsProtectedFile(first));
}

// With the user's consent a protected file is replaced, and what replaced it
// is protected in its turn; a symbolic link to the survey is not the survey.
TEST(OverwriteProtection, ConsentedReplacementStaysProtected) {
  testing::TempDir dir;
  const std::string survey = dir.Write("picks.csv", "old\n");
  const OverwriteProtection protection(survey);
  EXPECT_THROW(WriteWholeFile(survey, "refused\n"), InputOutputError);
  WriteWholeFile(survey, "edited\n", ProtectedTarget::Replace);
  EXPECT_EQ(testing::ReadAll(survey), "edited\n");
  EXPECT_TRUE(IsProtectedFile(survey));
  EXPECT_THROW(WriteWholeFile(survey, "refused\n"), InputOutputError);
  EXPECT_EQ(testing::ReadAll(survey), "edited\n");

  const std::string link = dir.File("link.csv");
  ASSERT_EQ(::symlink(survey.c_str(), link.c_str()), 0);
  EXPECT_FALSE(IsProtectedFile(link));
  WriteWholeFile(link, "other\n");
  EXPECT_EQ(testing::ReadAll(survey), "edited\n");
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"link.csv", "picks.csv"}));
}

TEST(TemporaryTarget, CommitMovesTheFileIntoPlace) {
  testing::TempDir dir;
  const std::string path = dir.Write("model.tif", "old");
  {
    TemporaryTarget target(path);
    EXPECT_EQ(fs::path(target.TempPath()).parent_path(), dir.Path());
    std::FILE* file = std::fopen(target.TempPath().c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("new", file);
    std::fclose(file);
    target.Commit();
  }
  EXPECT_EQ(testing::ReadAll(path), "new");
  { TemporaryTarget abandoned(path); }
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"model.tif"});
}

TEST(PrepareOutputDirectory, CreatesMissingDirectoriesAndLeavesNothingInThem) {
  testing::TempDir dir;
  const std::string out = dir.File("results/run1");
  PrepareOutputDirectory(out);
  EXPECT_TRUE(fs::is_directory(out));
  EXPECT_TRUE(fs::is_empty(out));
}

TEST(PrepareOutputDirectory, RefusesAFileAndAnUnwritableDirectory) {
  testing::TempDir dir;
  const std::string file = dir.Write("plain", "x");
  EXPECT_THROW(PrepareOutputDirectory(file), InputOutputError);
  const std::string locked = dir.File("locked");
  fs::create_directory(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  if (::access(locked.c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights to write anywhere";
  EXPECT_THROW(PrepareOutputDirectory(locked), InputOutputError);
  fs::permissions(locked, fs::perms::owner_all);
}

// A regular file where a directory belongs is no missing file: the message
// says what is wrong with the path.
TEST(PrepareOutputDirectory, RegularFileIsNotADirectory) {
  testing::TempDir dir;
  const std::string file = dir.Write("plain", "x");
  for (const std::string& out : {file, file + "/results"}) {
    try {
      PrepareOutputDirectory(out);
      ADD_FAILURE() << "accepted " << out;
    } catch (const InputOutputError& error) {
      EXPECT_EQ(std::string(error.what()), "Not a directory: \"" + out + "\"");
    }
  }
}

TEST(FileErrorReason, GivesEachCommonFailureItsOwnWords) {
  const std::pair<int, const char*> cases[] = {
      {ENOENT, "File not found"}, {ENOTDIR, "Not a directory"},     {EACCES, "Access denied"},
      {EPERM, "Access denied"},   {EROFS, "Read-only file system"}, {ENOSPC, "Disk full"},
  };
  for (const auto& [error, words] : cases) EXPECT_EQ(FileErrorReason(error), words) << error;
}

}  // namespace
}  // namespace stratovel
