// Files written complete or not at all.
#include "base/safefile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "test_support.h"

namespace {

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> out;
  for (auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Safefile, TheFinalNameAppearsOnlyWhenCommitted) {
  scratch_dir dir("safefile");
  std::string name = dir.write("out.txt", "older");
  safefile f;
  ASSERT_TRUE(safefile_open(f, name.c_str()));
  ASSERT_TRUE(safefile_write(f, "newer", 5));
  EXPECT_EQ(read_file(name), "older");
  EXPECT_EQ(names_in(dir.path()).size(), 2u);
  ASSERT_TRUE(safefile_commit(f));
  EXPECT_EQ(read_file(name), "newer");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.txt"});
  EXPECT_EQ(std::filesystem::status(name).permissions() & std::filesystem::perms::owner_read,
            std::filesystem::perms::owner_read);
}

TEST(Safefile, AnAbandonedOrUnwoundWriteLeavesNothing) {
  scratch_dir dir("safefile");
  std::string name = dir.write("out.txt", "older");
  {
    safefile f;
    ASSERT_TRUE(safefile_open(f, name.c_str()));
    safefile_write(f, "part", 4);
    safefile_abandon(f);
    EXPECT_FALSE(safefile_commit(f));
  }
  EXPECT_THROW(
      {
        safefile f;
        safefile_open(f, name.c_str());
        safefile_write(f, "part", 4);
        throw std::runtime_error("unwinding");
      },
      std::runtime_error);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.txt"});
  EXPECT_EQ(read_file(name), "older");
}

TEST(Safefile, FailuresNameTheFileAndTheReason) {
  scratch_dir dir("safefile");
  std::string plain = dir.write("plain", "x");
  struct { std::string name, reason; } cases[] = {
      {dir.path() + "/no/out", "No such file or directory"},
      {plain + "/out", "Not a directory"},
  };
  for (auto& c : cases) {
    safefile f;
    EXPECT_FALSE(safefile_open(f, c.name.c_str()));
    EXPECT_EQ(f.error, c.name + ": " + c.reason);
    EXPECT_FALSE(safefile_write(f, "x", 1));
    EXPECT_EQ(f.error, c.name + ": " + c.reason) << "the first failure is kept";
  }
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"plain"});
}

}  // namespace
