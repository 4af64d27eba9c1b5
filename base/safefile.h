// safefile: a file written under a temporary name in its own directory and renamed over its
// final name only when complete, so a failed or abandoned write leaves no partial file and
// an older file of the name survives. Only a regular file is replaced: a symbolic link, a
// directory, a device, a FIFO or a socket at the final name is refused (runtime/outfile.h),
// when the write opens and again before the rename, and left as it was.
#pragma once

#include <cstddef>
#include <string>

struct safefile {
  std::string name;  // the final name
  std::string temp;  // the temporary name while a write is open, else empty
  int handle = -1;
  std::string error;  // "name: reason" once a step failed
  safefile() = default;
  safefile(const safefile&) = delete;
  safefile& operator=(const safefile&) = delete;
  // A write that was never committed, also one left by an unwinding error, is removed.
  ~safefile();
};

// Creates the temporary file beside name. False, with the error, when it cannot be made or
// the name is taken by something other than a regular file.
bool safefile_open(safefile& f, const char* name);
// Writes every byte. A failure abandons the write and keeps the error; so does any write
// after a failure.
bool safefile_write(safefile& f, const void* data, size_t n);
// Closes the temporary file and renames it over the final name.
bool safefile_commit(safefile& f);
// Renames the temporary file over the final name and keeps it open, for a writer that goes
// on changing the file in place once it has been published.
bool safefile_publish(safefile& f);
// Closes and removes the temporary file; the final name is not touched.
void safefile_abandon(safefile& f);
// Records a failure found by the writer itself (a library status, say) and abandons.
void safefile_fail(safefile& f, const char* reason);
