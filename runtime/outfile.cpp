// outfile: output files only where nothing else stands.
#include "runtime/outfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/vem.h"

static const char* refusal_of(mode_t mode) {
  if (S_ISREG(mode)) return nullptr;
  if (S_ISLNK(mode)) return "Is a symbolic link";
  if (S_ISDIR(mode)) return "Is a directory";
  if (S_ISFIFO(mode)) return "Is a FIFO";
  if (S_ISSOCK(mode)) return "Is a socket";
  return "Is a device";
}

const char* outfile_refusal(const char* name) {
  struct stat st {};
  // A name that cannot be looked at is left to the open or the create, which say why.
  if (::lstat(name, &st) != 0) return nullptr;
  return refusal_of(st.st_mode);
}

int outfile_open(const char* name, int flags, outfile_links links, const char*& reason) {
  VEM_TRACE("outfile_open_0");
  const bool follow_link = links == outfile_links::follow;
  reason = nullptr;
  struct stat st {};
  // Refused before it is opened: opening a device or a FIFO already acts on it.
  if ((follow_link ? ::stat(name, &st) : ::lstat(name, &st)) == 0 &&
      (reason = refusal_of(st.st_mode)) != nullptr)
    return -1;
  // Should the name change between the look and the open, a link is not followed, a FIFO
  // does not block the open, and nothing is emptied before the file is seen to be regular.
  const int open_flags =
      (flags & ~O_TRUNC) | O_CREAT | O_CLOEXEC | O_NONBLOCK | (follow_link ? 0 : O_NOFOLLOW);
  int fd;
  do fd = ::open(name, open_flags, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int err = errno;
    reason = err == ELOOP && !follow_link ? outfile_refusal(name) : nullptr;
    if (reason == nullptr) reason = vem_errno_text(err);
    errno = err;
    return -1;
  }
  if (::fstat(fd, &st) != 0)
    reason = vem_errno_text(errno);
  else
    reason = refusal_of(st.st_mode);
  if (reason == nullptr) {
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0 ||
        ((flags & O_TRUNC) != 0 && ::ftruncate(fd, 0) != 0))
      reason = vem_errno_text(errno);
  }
  if (reason == nullptr) return fd;
  ::close(fd);
  return -1;
}

FILE* outfile_fopen(const char* name, const char*& reason) {
  VEM_TRACE("outfile_fopen_0");
  const int fd = outfile_open(name, O_WRONLY | O_TRUNC, outfile_links::refuse, reason);
  if (fd < 0) return nullptr;
  FILE* f = ::fdopen(fd, "w");
  if (f == nullptr) {
    reason = vem_errno_text(errno);
    ::close(fd);
  }
  return f;
}
