// Helpers shared by the test programs: capture of the trace stream, fatal traps as
// exceptions the test can catch, and scratch directories.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "runtime/vem.h"

// Thrown by the test hook in place of the recovery jump.
struct fatal_caught {
  std::string message;
};

// Installs a hook that throws fatal_caught for the life of the object.
class fatal_trap_scope {
 public:
  fatal_trap_scope() : saved_(vem_get_error_hook()) {
    vem_set_error_hook([](std::string_view m) { throw fatal_caught{std::string(m)}; });
  }
  ~fatal_trap_scope() { vem_set_error_hook(saved_); }

 private:
  vem_error_hook saved_;
};

// Runs f and returns the recovery code it threw (0 when it returned).
template <class F>
int recovery_code(F&& f) {
  try {
    f();
  } catch (const vem_recovery& r) {
    return r.code;
  }
  return 0;
}

// Runs f and returns the message of the fatal trap it raised ("" when none).
template <class F>
std::string fatal_message(F&& f) {
  fatal_trap_scope scope;
  int32_t depth = vem_depth();
  try {
    f();
  } catch (const fatal_caught& c) {
    // Cut the stack back as the recovery point would.
    while (vem_depth() > depth) ++vem_top;
    return c.message;
  }
  return "";
}

// Sends the trace stream to a temporary file for the life of the object.
class trace_capture {
 public:
  trace_capture() : file_(std::tmpfile()), saved_(vem_trace_stream()) {
    vem_set_trace_stream(file_);
  }
  ~trace_capture() {
    vem_set_trace_stream(saved_ == stderr ? nullptr : saved_);
    std::fclose(file_);
  }
  std::string text() {
    std::fflush(file_);
    long end = std::ftell(file_);
    std::string s(static_cast<size_t>(end), '\0');
    std::rewind(file_);
    size_t got = std::fread(s.data(), 1, s.size(), file_);
    s.resize(got);
    std::fseek(file_, 0, SEEK_END);
    return s;
  }

 private:
  FILE* file_;
  FILE* saved_;
};

// Reads a whole file into a string ("" when it cannot be opened).
inline std::string read_file(const std::string& path) {
  std::string s;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

// For the life of the object every write of this process into a regular file at or past
// limit bytes fails with EFBIG ("File too large"): the system's own refusal of a write,
// as a full disk would give, without a device. The soft limit and the action of SIGXFSZ
// come back at the end.
class file_size_limit {
 public:
  explicit file_size_limit(rlim_t limit) {
    if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0) std::abort();
    saved_signal_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lowered = saved_;
    lowered.rlim_cur = limit;
    if (::setrlimit(RLIMIT_FSIZE, &lowered) != 0) std::abort();
  }
  ~file_size_limit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, saved_signal_);
  }
  file_size_limit(const file_size_limit&) = delete;
  file_size_limit& operator=(const file_size_limit&) = delete;

 private:
  struct rlimit saved_ {};
  void (*saved_signal_)(int) = SIG_DFL;
};

// A directory of its own under /tmp for the life of the object, removed with all it holds
// at the end. With enter, it is the process directory meanwhile. The process directory it
// found is given back at the end in any case, since opening a problem changes it.
class scratch_dir {
 public:
  explicit scratch_dir(const std::string& tag, bool enter = false) {
    std::string pattern = "/tmp/quorvex_" + tag + "_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) std::abort();
    saved_cwd_ = cwd;
    if (enter && ::chdir(path_.c_str()) != 0) std::abort();
  }
  ~scratch_dir() {
    (void)::chdir(saved_cwd_.c_str());
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;

  const std::string& path() const { return path_; }
  // Writes bytes into a file of the directory, making its folders; returns its path.
  std::string write(const std::string& name, const std::string& bytes) const {
    std::string p = path_ + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    FILE* f = std::fopen(p.c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return p;
  }

 private:
  std::string path_;
  std::string saved_cwd_;
};
