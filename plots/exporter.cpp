// exporter: export file names, the printed file and its header, printed points, fillin.
#include "plots/exporter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/debug.h"
#include "runtime/vem.h"

const strings* exporter_banner;

namespace {

constexpr size_t flush_size = 1 << 16;

bool fail(exporter_file& f, int code) {
  if (f.error.empty()) f.error = f.name + ": " + std::strerror(code);
  return false;
}

bool write_all(int fd, const char* p, size_t n, exporter_file& f) {
  while (n > 0) {
    ssize_t done = ::write(fd, p, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return fail(f, done < 0 ? errno : EIO);
    p += done;
    n -= static_cast<size_t>(done);
  }
  return true;
}

// Sends the buffer to the disk; false once anything failed.
bool drain(exporter_file& f) {
  if (!f.error.empty()) return false;
  bool ok = true;
  if (f.append >= 0) {
    ok = write_all(f.append, f.text.data(), f.text.size(), f);
  } else if (!safefile_write(f.fresh, f.text.data(), f.text.size())) {
    f.error = f.fresh.error;
    ok = false;
  }
  f.text.clear();
  return ok;
}

// An append that did not complete leaves the file as long as it was.
void cut_back(exporter_file& f) {
  if (f.append < 0) return;
  if (::ftruncate(f.append, static_cast<off_t>(f.start)) != 0 && f.error.empty())
    fail(f, errno);
  ::close(f.append);
  f.append = -1;
}

}  // namespace

exporter_file::~exporter_file() {
  cut_back(*this);
  safefile_abandon(fresh);
}

void exporter_printf(exporter_file& f, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof line) {
    f.text.append(line, static_cast<size_t>(n));
  } else {
    std::string big(static_cast<size_t>(n) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    f.text.append(big.data(), static_cast<size_t>(n));
  }
  if (f.text.size() >= flush_size) drain(f);
}

void exporter_close(pde* problem, exporter_file& f) {
  VEM_TRACE("exporter_close_0");
  bool ok = drain(f);
  if (ok && f.append >= 0) {
    if (::close(f.append) != 0) ok = fail(f, errno);
    else f.append = -1;
  } else if (ok && !safefile_commit(f.fresh)) {
    f.error = f.fresh.error;
    ok = false;
  }
  if (ok) return;
  cut_back(f);
  safefile_abandon(f.fresh);
  if (FILE* d = debug_stream()) std::fprintf(d, "export failed: %s\n", f.error.c_str());
  std::string message = "Can't write Export File " + f.error;
  pdedat_exec_err(problem, message.c_str());
}

// ---- Names ------------------------------------------------------------------------------

namespace {

// The separator and the position in two digits at least, a leading blank made "0".
void add_position(strings& out, const char* separator, uint16_t position) {
  char text[16];
  std::snprintf(text, sizeof text, "%*d", 2, position);
  if (text[0] == ' ') text[0] = '0';
  strings_addto(out, separator);
  strings_addto(out, text);
}

// "_" and the mode of an eigenvalue problem, the stage of a staged one or the write count of
// a time-dependent one; nothing for a steady problem of one stage.
void add_counter(strings& out, const pde& pr, uint16_t writes) {
  int counter = -1;
  if (pr.eigen != 0) counter = pr.mode;
  else if (pr.stages > 1) counter = pr.stage;
  else if (pr.timedep != 0) counter = writes;
  if (counter < 0) return;
  char text[16];
  std::snprintf(text, sizeof text, "_%d", counter);
  strings_addto(out, text);
}

}  // namespace

void print_file_name(pde* problem, plot& p, const char* extension, uint8_t no_counter,
                     uint8_t form) {
  VEM_TRACE("print_file_name_0");
  pde& pr = *problem;
  strings& out = p.export_name;
  strings_copyto(out, "");
  if ((p.flags & plot_flag_file) != 0) {
    // A name with a directory of its own is used as it stands.
    if (std::strchr(strings_text(p.file_name), pdedat_separator) == nullptr)
      strings_copyto(out, pr.directory);
    strings_addto(out, p.file_name);
    form = 1;
  } else {
    strings_copyto(out, pr.directory);
    strings_addto(out, pr.name);
    add_position(out, form == 1 ? extension : "_", p.list_position);
  }
  if (no_counter == 0) add_counter(out, pr, p.export_writes);
  if (form == 2) strings_addto(out, extension);
}

void exporter_picture_name(pde* problem, uint16_t slot, uint16_t writes, strings& out) {
  VEM_TRACE("exporter_picture_name_0");
  strings_copyto(out, problem->directory);
  strings_addto(out, problem->name);
  add_position(out, "_", slot);
  add_counter(out, *problem, writes);
}

void exporter_get_print_file(pde* problem, plot& p, uint8_t form, exporter_file& f) {
  VEM_TRACE("exporter_get_print_file_0");
  ++p.export_writes;
  const bool merge = (p.flags & plot_flag_merge) != 0;
  const uint8_t no_counter = merge || p.kind == plot_history ? 1 : 0;
  print_file_name(problem, p, form == 1 ? ".p" : ".tbl", no_counter, form);
  f.name = strings_text(p.export_name);
  f.error.clear();
  f.text.clear();
  bool opened;
  if (p.export_writes > 1 && merge) {
    f.append = ::open(f.name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    struct stat st {};
    opened = f.append >= 0 && ::fstat(f.append, &st) == 0;
    if (opened) f.start = st.st_size;
  } else {
    opened = safefile_open(f.fresh, f.name.c_str());
  }
  if (opened) return;
  std::string message = "Can't open Export File " + f.name;
  if (problem->log != nullptr) std::fprintf(problem->log, "%s\n", message.c_str());
  pdedat_exec_err(problem, message.c_str());
}

void exporter_print_header(pde* problem, exporter_file& f, const plot& p) {
  VEM_TRACE("exporter_print_header_0");
  const pde& pr = *problem;
  exporter_printf(f, "{\n%s\n%s\n", exporter_banner != nullptr ? strings_text(*exporter_banner) : "",
                  strings_text(pr.header));
  exporter_printf(f, "Title: %s\n", strings_text(p.title));
  if (pr.mode > 0) {
    exporter_printf(f, " Mode %2d\n", pr.mode);
  } else if (pr.stages > 1) {
    exporter_printf(f, " Stage %1d\n", pr.stage);
  } else if (pr.timedep != 0) {
    strings t{};
    strings_pak(t, pr.time);
    exporter_printf(f, " Time %s\n", strings_text(t));
    strings_free(t);
  }
  exporter_printf(f, "}\n");
}

// ---- Printed points ---------------------------------------------------------------------

void exporter_print_point(pde* problem, exporter_file& f, const pointd& plane,
                          const point3d& space, double distance, double time,
                          const vectord& values, const strings& format,
                          const textloc& format_pos, uint8_t exterior) {
  VEM_TRACE("exporter_print_point_0");
  const char* s = strings_text(format);
  const int32_t n = static_cast<int32_t>(std::strlen(s));
  const int32_t count = values.length;
  auto value = [&](int32_t k) {
    if (k > count) pdedat_parse_err(problem, format_pos, "Illegal Argument Index");
    exporter_printf(f, "%g", values(k));
  };
  if (exterior != 0) exporter_printf(f, "{ exterior: ");
  int32_t repeat = 1;
  int32_t repeat_start = -1;  // the character after the #R code
  int32_t i = 0;
  for (;;) {
    if (i >= n) {
      // The end of the text inside a repeated part closes it as #E would.
      if (repeat_start >= 0 && repeat < count) {
        ++repeat;
        i = repeat_start;
        continue;
      }
      break;
    }
    const char c = s[i];
    if (c != '#' || i + 1 >= n) {
      exporter_printf(f, "%c", c);
      ++i;
      continue;
    }
    const char code = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i + 1])));
    i += 2;
    switch (code) {
      case 'X': exporter_printf(f, "%g", space.x); break;
      case 'Y': exporter_printf(f, "%g", space.y); break;
      case 'Z': exporter_printf(f, "%g", space.z); break;
      case 'P': exporter_printf(f, "%g", plane.x); break;
      case 'Q': exporter_printf(f, "%g", plane.y); break;
      case 'D': exporter_printf(f, "%g", distance); break;
      case 'T': exporter_printf(f, "%g", time); break;
      case 'B': exporter_printf(f, "\t"); break;
      case 'N': exporter_printf(f, "\n"); break;
      case ',': exporter_printf(f, ","); break;
      case 'R':
        repeat = 1;
        repeat_start = i;
        break;
      case 'I': value(repeat); break;
      case 'E':
        if (repeat_start >= 0 && repeat < count) {
          ++repeat;
          i = repeat_start;
        }
        break;
      default:
        if (code >= '1' && code <= '9') {
          value(code - '0');
        } else {
          value(1);
          --i;  // the character after '#' is text
        }
        break;
    }
  }
  if (exterior != 0) exporter_printf(f, " }");
  exporter_printf(f, "\n");
}

double fillin(vectord& values) {
  const int32_t n = values.length;
  double held = exporter_undefined;
  for (int32_t k = 1; k <= n; ++k) {
    if (values(k) == exporter_undefined) values(k) = held;
    else held = values(k);
  }
  held = exporter_undefined;
  for (int32_t k = n; k >= 1; --k) {
    if (values(k) == exporter_undefined) values(k) = held;
    else held = values(k);
  }
  return held;
}
