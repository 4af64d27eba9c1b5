// Files written complete or not at all.
#include "base/safefile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "runtime/outfile.h"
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
  struct {
    std::string name, reason;
  } cases[] = {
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

// What stands at a path, a link itself rather than what it points to.
std::string kind_at(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "none";
  if (S_ISLNK(st.st_mode)) return "link";
  if (S_ISREG(st.st_mode)) return "regular";
  if (S_ISDIR(st.st_mode)) return "directory";
  if (S_ISFIFO(st.st_mode)) return "fifo";
  if (S_ISSOCK(st.st_mode)) return "socket";
  return "other";
}

// A socket bound at path (closed again: the name stays until it is removed).
void make_socket(const std::string& path) {
  int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof a.sun_path);
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::close(s);
}

// Names taken by what is not a regular file, made in a scratch folder beside "mine" (a
// regular file of the user's that a link may point to). No real device is touched: a device
// is refused by the same look as these.
struct taken_case {
  const char* what;
  std::function<void(const std::string& dir, const std::string& name)> make;
  const char* kind;  // what stands there, before and after
  const char* reason;
};

const taken_case taken_cases[] = {
    {"a FIFO",
     [](const std::string&, const std::string& n) { ASSERT_EQ(::mkfifo(n.c_str(), 0666), 0); },
     "fifo", "Is a FIFO"},
    {"a directory",
     [](const std::string&, const std::string& n) { std::filesystem::create_directory(n); },
     "directory", "Is a directory"},
    {"a socket", [](const std::string&, const std::string& n) { make_socket(n); }, "socket",
     "Is a socket"},
    {"a link to a regular file",
     [](const std::string& d, const std::string& n) {
       std::filesystem::create_symlink(d + "/mine", n);
     },
     "link", "Is a symbolic link"},
    {"a link to nothing",
     [](const std::string& d, const std::string& n) {
       std::filesystem::create_symlink(d + "/made", n);
     },
     "link", "Is a symbolic link"},
    {"a link to a FIFO",
     [](const std::string& d, const std::string& n) {
       ASSERT_EQ(::mkfifo((d + "/pipe").c_str(), 0666), 0);
       std::filesystem::create_symlink(d + "/pipe", n);
     },
     "link", "Is a symbolic link"},
};

// Every writer that names a file: a new file renamed over the name, and one written in
// place. Each refuses the name with the reason, makes nothing beside it, and leaves what
// stands there and what a link points to as they were.
TEST(Safefile, NothingButARegularFileIsReplacedOrWrittenInto) {
  for (const taken_case& c : taken_cases) {
    scratch_dir dir("safefile");
    dir.write("mine", "the user's");
    const std::string name = dir.path() + "/out";
    c.make(dir.path(), name);
    const std::vector<std::string> before = names_in(dir.path());
    {
      safefile f;
      EXPECT_FALSE(safefile_open(f, name.c_str())) << c.what;
      EXPECT_EQ(f.error, name + ": " + c.reason) << c.what;
      EXPECT_FALSE(safefile_commit(f)) << c.what;
    }
    const char* reason = nullptr;
    EXPECT_EQ(outfile_fopen(name.c_str(), reason), nullptr) << c.what;
    EXPECT_STREQ(reason, c.reason) << c.what;
    EXPECT_EQ(outfile_open(name.c_str(), O_WRONLY | O_APPEND, outfile_links::refuse, reason), -1)
        << c.what;
    EXPECT_STREQ(reason, c.reason) << c.what;
    EXPECT_EQ(kind_at(name), c.kind) << c.what;
    EXPECT_EQ(names_in(dir.path()), before) << c.what;
    EXPECT_EQ(read_file(dir.path() + "/mine"), "the user's") << c.what;
  }
}

// What came to stand at the name while the file was written is not replaced either; a
// regular file that came meanwhile is, as any older file.
TEST(Safefile, TheNameIsLookedAtAgainBeforeTheRename) {
  for (const taken_case& c : taken_cases) {
    scratch_dir dir("safefile");
    dir.write("mine", "the user's");
    const std::string name = dir.path() + "/out";
    safefile f;
    ASSERT_TRUE(safefile_open(f, name.c_str())) << c.what;
    ASSERT_TRUE(safefile_write(f, "new", 3));
    c.make(dir.path(), name);
    const std::vector<std::string> made = names_in(dir.path());
    EXPECT_FALSE(safefile_commit(f)) << c.what;
    EXPECT_EQ(f.error, name + ": " + c.reason) << c.what;
    EXPECT_EQ(kind_at(name), c.kind) << c.what;
    EXPECT_EQ(names_in(dir.path()).size(), made.size() - 1)
        << c.what << ": the temporary file goes";
    EXPECT_EQ(read_file(dir.path() + "/mine"), "the user's") << c.what;
  }
  scratch_dir dir("safefile");
  const std::string name = dir.path() + "/out";
  safefile f;
  ASSERT_TRUE(safefile_open(f, name.c_str()));
  ASSERT_TRUE(safefile_write(f, "new", 3));
  dir.write("out", "meanwhile");
  ASSERT_TRUE(safefile_commit(f));
  EXPECT_EQ(read_file(name), "new");
}

// A name the user chose for the file itself (an editor's save) follows a link to a regular
// file, which is written and stays where the link points; a link to anything else is
// refused by what it points to.
TEST(Safefile, AChosenNameFollowsALinkToARegularFileOnly) {
  scratch_dir dir("safefile");
  dir.write("mine", "older text");
  const std::string link = dir.path() + "/script.pde";
  std::filesystem::create_symlink(dir.path() + "/mine", link);
  const char* reason = nullptr;
  int fd = outfile_open(link.c_str(), O_WRONLY | O_TRUNC, outfile_links::follow, reason);
  ASSERT_GE(fd, 0) << reason;
  ASSERT_EQ(::write(fd, "new", 3), 3);
  ::close(fd);
  EXPECT_EQ(kind_at(link), "link");
  EXPECT_EQ(read_file(dir.path() + "/mine"), "new");
  ASSERT_EQ(::mkfifo((dir.path() + "/pipe").c_str(), 0666), 0);
  const std::string to_pipe = dir.path() + "/piped.pde";
  std::filesystem::create_symlink(dir.path() + "/pipe", to_pipe);
  EXPECT_EQ(outfile_open(to_pipe.c_str(), O_WRONLY | O_TRUNC, outfile_links::follow, reason), -1);
  EXPECT_STREQ(reason, "Is a FIFO");
  EXPECT_EQ(kind_at(dir.path() + "/pipe"), "fifo");
}

}  // namespace
