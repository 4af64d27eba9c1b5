// outfile: output files are written only where nothing else stands. A name the program is
// given from outside (a script, the path of a script) must not make it replace or write
// into a device, a FIFO, a socket or a directory, nor follow a symbolic link to another
// file: such a name is refused with the reason, and what stands there is left as it was.
#pragma once

#include <cstdio>

// Why an output file cannot be put at name: null when nothing stands there or a regular
// file does, else "Is a symbolic link", "Is a directory", "Is a FIFO", "Is a socket" or
// "Is a device". The name itself is looked at: a link is not followed.
const char* outfile_refusal(const char* name);

// Whether a symbolic link at the name is refused (every name the program makes or a
// script gives) or followed to the regular file it points to (a name the user chose for
// that very file, as an editor's save).
enum class outfile_links { refuse, follow };

// Opens name for writing (flags: O_WRONLY or O_RDWR, with O_TRUNC or O_APPEND), creating
// it when absent with mode 0666 less the umask. Only a regular file is opened, and it is
// emptied (O_TRUNC) only once it is known to be one. -1 on failure, with the refusal or
// the system's reason in reason.
int outfile_open(const char* name, int flags, outfile_links links, const char*& reason);

// The same as a stream written from the start, as fopen(name, "w") makes it; links refused.
FILE* outfile_fopen(const char* name, const char*& reason);
