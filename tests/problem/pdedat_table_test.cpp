// The problem table: slots, reuse, names and log paths, the part hooks, and errors raised
// through the error hooks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "problem_fixture.h"
#include "runtime/vem_alloc.h"
#include "test_support.h"

TEST_F(ProblemTable, FreedSlotIsReusedAndTheCountStays) {
  pde* a = pdedat_new_pde("one.pde");
  uint16_t count = pdedat_count;
  EXPECT_EQ(a->state, pdedat_state_load);
  pdedat_free_pde(a);
  // The slot's storage outlives the free, which is why the state can still be read through the old
  // pointer.
  EXPECT_EQ(a->state, pdedat_state_free);
  pde* b = pdedat_new_pde("two.pde");
  EXPECT_EQ(b, a);
  // The count covers the slots in use so far, free ones included, so it does not tell how many
  // problems are alive.
  EXPECT_EQ(pdedat_count, count);
  EXPECT_STREQ(strings_text(b->name), "two");
}

struct name_case {
  const char* path;       // relative to the scratch directory unless absolute
  const char* directory;  // relative to the scratch directory
  const char* name;
};

TEST_F(ProblemTable, NamesDirectoriesAndLogPaths) {
  std::filesystem::create_directories(dir_ + "/sub/deeper");
  std::string abs = dir_ + "/sub/abs.pde";
  const name_case cases[] = {
      {"heat.pde", "/", "heat"},
      {"heat.pde   ", "/", "heat"},  // trailing blanks name the same problem
      {"sub/deeper/flow.pde", "/sub/deeper/", "flow"},
      {"sub/a.b.pde", "/sub/", "a.b"},
      {abs.c_str(), "/sub/", "abs"},
      {"noext", "/", "noext"},
  };
  for (const name_case& c : cases) {
    // Making a problem moves the process into that problem's directory, so each case must go back
    // first or its relative path would start from the previous one's.
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    pde* p = pdedat_new_pde(c.path);
    std::string want_dir = dir_ + c.directory;
    EXPECT_EQ(strings_text(p->directory), want_dir) << c.path;
    // Just the last extension is cut off: a.b.pde becomes a.b, and its log a.b.log.
    EXPECT_STREQ(strings_text(p->name), c.name) << c.path;
    EXPECT_EQ(strings_text(p->logpath), want_dir + c.name + ".log") << c.path;
    // The problem's directory is now the process directory.
    char cwd[PATH_MAX];
    // getcwd gives no trailing slash here while the stored directory has one, so it is added
    // before comparing.
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(std::string(cwd) + "/", want_dir) << c.path;
    pdedat_free_pde(p);
  }
}

TEST_F(ProblemTable, RelativeDirectoriesSurviveTheDirectoryChange) {
  // Both levels are needed because the same relative path is used twice, and the second use starts
  // inside the first directory.
  std::filesystem::create_directories(dir_ + "/a/a");
  pde* first = pdedat_new_pde("a/one.pde");
  pde* second = pdedat_new_pde("a/two.pde");  // now relative to dir_/a
  // Checked after the second problem has moved the process: the stored directory is absolute, so
  // it does not shift with the current one.
  EXPECT_EQ(strings_text(first->directory), dir_ + "/a/");
  EXPECT_EQ(strings_text(second->directory), dir_ + "/a/a/");
}

TEST_F(ProblemTable, SetifGivesTheThreeStateRule) {
  const struct {
    uint8_t state, fallback, want;
  } cases[] = {{2, 0, 1}, {2, 1, 1}, {1, 1, 0}, {1, 0, 0}, {0, 1, 1}, {0, 0, 0}, {7, 1, 1}};
  // 2 forces on and 1 forces off whatever the fallback says; 0 takes the fallback, and so does the
  // out-of-range 7.
  for (const auto& c : cases) EXPECT_EQ(pdedat_setif(c.state, c.fallback), c.want);
}

// ---- Parts of higher subsystems ---------------------------------------------------------

namespace {

// Each fake part holds a block of its own bytes and logs every call with the problem's
// name, so that the order, the count and the bytes given back can be seen.
std::vector<std::string> calls;
constexpr size_t part_bytes = 48;
// Indexed by part and by table slot. Slots count from 1, hence the extra entry.
void* blocks[2][pdedat_max_problems + 1];

// A linear search by address. Slot 0 stands for not found, and the added failure makes the test
// fail even though the caller goes on with it.
int slot_of(const pde* p) {
  for (int i = 1; i <= pdedat_count; ++i)
    if (pdedat_table[i] == p) return i;
  ADD_FAILURE() << "not a slot of the table";
  return 0;
}

// A hook receives just the problem, so the number of the part is fixed as a template argument: 0
// is symbolic, 1 is script.
template <int part>
void log_call(const char* what, const pde* p) {
  calls.push_back(std::string(what) + (part == 0 ? " symbolic " : " script ") +
                  strings_text(p->name));
}

template <int part>
void make_fake(pde* p) {
  log_call<part>("make", p);
  // Taken by reference so that the table entry itself is filled. A non-null entry here means that
  // the slot's earlier part was not freed.
  void*& b = blocks[part][slot_of(p)];
  EXPECT_EQ(b, nullptr) << "made twice";
  b = vem_alloc_bytes(1, part_bytes);
  // The bytes are added to the counter by hand, and free_fake subtracts the same amount, so a
  // missed or doubled call shows up in the totals.
  vem_xmem += static_cast<int64_t>(part_bytes);
}

template <int part>
void clear_fake(pde* p) {
  log_call<part>("clear", p);
}

template <int part>
void free_fake(pde* p) {
  log_call<part>("free", p);
  void*& b = blocks[part][slot_of(p)];
  EXPECT_NE(b, nullptr) << "freed twice, or never made";
  // The entry itself is passed, not a copy, because make_fake expects to find it null when the
  // slot is used again.
  vem_free(b);
  vem_xmem -= static_cast<int64_t>(part_bytes);
}

}  // namespace

TEST_F(ProblemTable, EachPartIsMadeClearedAndFreedOnceInTheTableOrder) {
  calls.clear();
  int64_t before = vem_xmem;
  // Making and freeing one problem first brings the slot into being, so its lasting storage is
  // already in with_slot and does not blur the later differences.
  pdedat_free_pde(pdedat_new_pde("slot.pde"));  // the slot's own storage, before the parts
  int64_t with_slot = vem_xmem;
  // An upper bound and not an exact figure: the difference is 0 if the slot existed already.
  EXPECT_LE(with_slot - before, static_cast<int64_t>(sizeof(pde)));
  pde* bare = pdedat_new_pde("parts.pde");
  // These bytes depend on the length of the file name, so the measured problem below has to be
  // called parts.pde as well.
  int64_t names = vem_xmem - with_slot;  // its name, directory and log path
  pdedat_free_pde(bare);

  // Registered in the reverse order: the table's order decides, not the registration's.
  pdedat_set_part(pdedat_part::script, {make_fake<1>, nullptr, free_fake<1>});
  pdedat_set_part(pdedat_part::symbolic, {make_fake<0>, clear_fake<0>, free_fake<0>});
  calls.clear();
  pde* p = pdedat_new_pde("parts.pde");
  int64_t with_parts = with_slot + names + 2 * static_cast<int64_t>(part_bytes);
  EXPECT_EQ(vem_xmem, with_parts);
  // The script part has no clear hook, so this call must pass over it and log one line for the
  // symbolic part.
  pdedat_clear_pde(p);
  EXPECT_EQ(vem_xmem, with_parts) << "a clear keeps the parts";
  pdedat_free_pde(p);
  // Symbolic comes before script both when making and when freeing; freeing does not run in
  // reverse.
  EXPECT_EQ(calls, (std::vector<std::string>{"make symbolic parts", "make script parts",  // new
                                             "clear symbolic parts",  // clear before a parse
                                             "clear symbolic parts",  // free: its clear first
                                             "free symbolic parts", "free script parts"}));
  EXPECT_EQ(vem_xmem, with_slot) << "every part gives its bytes back";

  // The reused slot makes fresh parts.
  calls.clear();
  pdedat_free_pde(pdedat_new_pde("again.pde"));
  EXPECT_EQ(calls, (std::vector<std::string>{"make symbolic again", "make script again",
                                             "clear symbolic again", "free symbolic again",
                                             "free script again"}));
  EXPECT_EQ(vem_xmem, with_slot);
}

// Empty hooks also replace whatever was registered for the parts before. The part pointers then
// stay null, and clearing and freeing have to cope with that.
TEST_F(ProblemTable, APartWithoutHooksIsNeverMade) {
  pdedat_set_part(pdedat_part::symbolic, {});
  pdedat_set_part(pdedat_part::script, {});
  pde* p = pdedat_new_pde("bare.pde");
  EXPECT_EQ(p->sym, nullptr);
  EXPECT_EQ(p->scr, nullptr);
  pdedat_clear_pde(p);
  pdedat_free_pde(p);
  EXPECT_EQ(p->state, pdedat_state_free);
}

// ---- Raising user errors ----------------------------------------------------------------

namespace {

// What the last hook call received. The message is held as a string of its own, since the caller's
// text may be gone once the exception has unwound the stack.
struct raised {
  pde* problem;
  textloc where;
  std::string message;
  bool exec;
};
raised last;

// A hook must not return to the code that raised the error. This one keeps its arguments and
// leaves by throwing, and recovery_code hands the test the code thrown.
[[noreturn]] void parse_caught(pde* p, const textloc& at, const char* m) {
  last = raised{p, at, m, false};
  throw vem_recovery{vem_code_reported};
}

// A run error has no place in the script, so an empty position is stored.
[[noreturn]] void exec_caught(pde* p, const char* m) {
  last = raised{p, textloc{}, m, true};
  throw vem_recovery{vem_code_reported};
}

}  // namespace

TEST_F(ProblemTable, ErrorsReachTheInstalledHooksWithProblemPositionAndText) {
  pdedat_set_error_hooks(parse_caught, exec_caught);
  pde* p = pdedat_new_pde("raise.pde");
  strings text{};
  strings_copyto(text, "Unexpected END");
  // Three different numbers, in the order file, column, line, so that swapped fields would be
  // noticed.
  const textloc at{3, 7, 12};
  EXPECT_EQ(recovery_code([&] { pdedat_parse_err(p, at, text); }), vem_code_reported);
  EXPECT_EQ(last.problem, p);
  EXPECT_EQ(last.where.file, 3);
  EXPECT_EQ(last.where.column, 7);
  EXPECT_EQ(last.where.line, 12);
  EXPECT_EQ(last.message, "Unexpected END");
  EXPECT_FALSE(last.exec);

  // The errors are raised once with a strings value and once with a plain literal, so both
  // argument types are covered.
  EXPECT_EQ(recovery_code([&] { pdedat_exec_err(p, "VARIABLE COUNT ERROR"); }), vem_code_reported);
  EXPECT_EQ(last.problem, p);
  EXPECT_EQ(last.message, "VARIABLE COUNT ERROR");
  EXPECT_TRUE(last.exec);

  // The message forms speak of the current problem.
  pdedat_current = p;
  EXPECT_EQ(recovery_code([&] { pdedat_exec_err(text); }), vem_code_reported);
  EXPECT_EQ(last.problem, p);
  EXPECT_EQ(last.message, "Unexpected END");
  strings_free(text);
}

TEST_F(ProblemTable, ErrorsRaisedBeforeAnyHookTakeTheFatalEnd) {
  // EXPECT_EXIT runs the block in a child process, so the hooks cleared there stay installed in
  // the test itself. The second pattern is matched against what the child wrote to standard error.
  // The null problem shows that this path must not look into it.
  EXPECT_EXIT(
      {
        pdedat_set_error_hooks(nullptr, nullptr);
        pdedat_parse_err(nullptr, textloc{1, 1, 4}, "Parse error before any report");
      },
      testing::ExitedWithCode(1), "Parse error before any report");
  EXPECT_EXIT(
      {
        pdedat_set_error_hooks(nullptr, nullptr);
        pdedat_exec_err("Run error before any report");
      },
      testing::ExitedWithCode(1), "Run error before any report");
}

// The raising functions do not rely on the hook leaving: if it comes back, they end the process
// with the message and code 1, so the code after an error is not reached.
TEST_F(ProblemTable, AHookThatReturnsIsFollowedByTheFatalEnd) {
  EXPECT_EXIT(
      {
        pdedat_set_error_hooks([](pde*, const textloc&, const char*) {}, [](pde*, const char*) {});
        pdedat_parse_err(nullptr, textloc{}, "Returned from its report");
      },
      testing::ExitedWithCode(1), "Returned from its report");
  EXPECT_EXIT(
      {
        pdedat_set_error_hooks([](pde*, const textloc&, const char*) {}, [](pde*, const char*) {});
        pdedat_exec_err("Returned from its run report");
      },
      testing::ExitedWithCode(1), "Returned from its run report");
}

// The run copy of an edited script goes with its problem; a FIFO, a folder or a link that
// stood at its name (so the copy was refused) is left there.
TEST_F(ProblemTable, FreeingRemovesTheRunCopyAndNothingElse) {
  scratch_dir dir("runcopy");
  const std::string copy = dir.write("copy.pde", "TITLE 'copy'\n");
  const std::string pipe = dir.path() + "/pipe.pde";
  const std::string folder = dir.path() + "/folder.pde";
  const std::string link = dir.path() + "/link.pde";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
  std::filesystem::create_directory(folder);
  std::filesystem::create_symlink(copy, link);
  // The link comes before its target so that it still points to a regular file when its turn
  // comes. A check that followed links would take it for a run copy and remove it.
  for (const std::string& name : {pipe, folder, link, copy}) {
    pde* p = pdedat_new_pde("edited.pde");
    // The name is set directly, as if a run copy had been made there, so that freeing meets each
    // kind of file in turn.
    strings_copyto(p->runcopy, name.c_str());
    pdedat_free_pde(p);
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(copy)));
  EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(pipe)));
  // symlink_status does not follow links. This matters for the last check, because the link's
  // target has been removed by then and following it would find nothing.
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(folder)));
  EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(link)));
}
