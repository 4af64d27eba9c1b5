// safefile: complete files or none.
#include "base/safefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "runtime/outfile.h"
#include "runtime/vem.h"

// Open, write and commit run in that order, and commit closes the handle before it goes through
// publish. The handle and the temporary name carry the state between calls: abandon, reached from
// failures, a reopen and the destructor, closes the one, unlinks the other and can be repeated.
safefile::~safefile() { safefile_abandon(*this); }

static void set_error(safefile& f, const char* reason) {
  // The first reason stays, so a write tried after a failure still reports the original cause.
  if (f.error.empty()) f.error = f.name + ": " + reason;
}

void safefile_fail(safefile& f, const char* reason) {
  set_error(f, reason);
  safefile_abandon(f);
}

// Taking err by value keeps the code from before the close and unlink, which may change errno.
static bool fail_errno(safefile& f, int err) {
  safefile_fail(f, vem_errno_text(err));
  return false;
}

bool safefile_open(safefile& f, const char* name) {
  VEM_TRACE("safefile_open_0");
  safefile_abandon(f);
  f.name = name != nullptr ? name : "";
  f.error.clear();
  if (const char* refusal = outfile_refusal(f.name.c_str())) {
    set_error(f, refusal);
    return false;
  }
  std::string pattern = f.name + ".tmpXXXXXX";
  int h = ::mkstemp(pattern.data());
  if (h < 0) return fail_errno(f, errno);
  f.handle = h;
  f.temp = pattern;
  // mkstemp makes the file private; the finished file gets the usual mode.
  mode_t mask = ::umask(0);
  ::umask(mask);
  // With a umask of 022 the mode becomes 0644.
  if (::fchmod(h, 0666 & ~mask) != 0) return fail_errno(f, errno);
  return true;
}

bool safefile_write(safefile& f, const void* data, size_t n) {
  if (f.handle < 0) {
    set_error(f, "not open for writing");
    return false;
  }
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    // A short write is normal: if 60 of 100 bytes go out, the next pass sends the other 40.
    ssize_t done = ::write(f.handle, p, n);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return fail_errno(f, errno);
    if (done == 0) return fail_errno(f, EIO);
    p += done;
    n -= static_cast<size_t>(done);
  }
  return true;
}

bool safefile_commit(safefile& f) {
  VEM_TRACE("safefile_commit_0");
  if (f.handle < 0) {
    set_error(f, "not open for writing");
    return false;
  }
  int h = f.handle;
  // Cleared before the close, so that abandon cannot close the same number twice.
  f.handle = -1;
  if (::close(h) != 0) return fail_errno(f, errno);
  return safefile_publish(f);
}

bool safefile_publish(safefile& f) {
  VEM_TRACE("safefile_publish_0");
  if (f.temp.empty()) {
    set_error(f, "not open for writing");
    return false;
  }
  // What came to stand at the name since the open is not replaced either.
  if (const char* refusal = outfile_refusal(f.name.c_str())) {
    safefile_fail(f, refusal);
    return false;
  }
  if (::rename(f.temp.c_str(), f.name.c_str()) != 0) return fail_errno(f, errno);
  // With no temporary name left, a later abandon closes the handle but leaves the published file.
  f.temp.clear();
  return true;
}

void safefile_abandon(safefile& f) {
  if (f.handle >= 0) ::close(f.handle);
  f.handle = -1;
  if (!f.temp.empty()) ::unlink(f.temp.c_str());
  f.temp.clear();
}
