// exporter: export file names, the printed file and its header, printed points, fillin.
#include "plots/exporter.h"
#include "graphics/windat.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <vector>

#include "domain/domain.h"
#include "fem/basisfun.h"
#include "fem/elements.h"
#include "graphics/display.h"
#include "graphics/gfx.h"
#include "graphics/gfxscren.h"
#include "mesh/meshes.h"
#include "mesh/mfinder.h"
#include "platform/gfxdev.h"
#include "plots/pgrid2.h"
#include "plots/pgrid3.h"
#include "plots/plot.h"
#include "plots/trimesh.h"
#include "runtime/debug.h"
#include "runtime/outfile.h"
#include "runtime/vem.h"
#include "runtime/vem_scope.h"
#include "symbolic/treeval.h"

// Turns plot results into text files and window pictures, from the making of the file name to the
// finished file. A text writer opens an exporter_file through exporter_get_print_file, prints the
// header, axes and values through exporter_printf into the buffer, and ends with exporter_close,
// which alone completes the file. Until then the exporter_file owns the disk state, and its
// destructor takes back an unfinished write, so an error may unwind from a writer. The two grid
// exports share the axis helpers and the row search: sample a row, move it inward while it is
// wholly outside, then fill its gaps with fillin. Pictures share just the naming and go to the
// graphics device instead.
const strings* exporter_banner;
void (*exporter_failure)(pde* problem, const char* text);

namespace {

// 65536 characters. The buffer is tested after each print, so it can pass this mark by the length
// of the last piece printed.
constexpr size_t flush_size = 1 << 16;

// Keeps the first error, since later ones are often consequences of it. It returns false so that a
// caller can report and leave in one statement.
bool fail(exporter_file& f, int code) {
  if (f.error.empty()) f.error = f.name + ": " + std::strerror(code);
  return false;
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped. An interrupted
// call is repeated, and a result of zero counts as an I/O error, which keeps the loop from running
// forever.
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
  // After a failure nothing more is sent, so no later text can land behind a gap.
  if (!f.error.empty()) return false;
  bool ok = true;
  // An append writes straight into the existing file and relies on cut_back to undo it. A new file
  // goes through safefile and needs no undoing under its final name.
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
  // Setting append back to -1 makes a second call do nothing, which matters because exporter_close
  // and the destructor both call this.
  if (f.append < 0) return;
  if (::ftruncate(f.append, static_cast<off_t>(f.start)) != 0 && f.error.empty()) fail(f, errno);
  ::close(f.append);
  f.append = -1;
}

}  // namespace

// Both steps run whichever way the file was opened. After a successful append the descriptor is
// already -1, so the finished text is not cut off.
exporter_file::~exporter_file() {
  cut_back(*this);
  safefile_abandon(fresh);
}

// Formats into a stack line first and allocates only for longer text. For a result of 600
// characters the first pass only measures, and a second pass writes into a string of 601.
void exporter_printf(exporter_file& f, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) return;
  // The count leaves out the terminator, so 511 characters still fit and 512 do not.
  if (static_cast<size_t>(n) < sizeof line) {
    f.text.append(line, static_cast<size_t>(n));
  } else {
    std::string big(static_cast<size_t>(n) + 1, '\0');
    // The first vsnprintf used up the argument list, so it has to be started again before the
    // second pass.
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    f.text.append(big.data(), static_cast<size_t>(n));
  }
  if (f.text.size() >= flush_size) drain(f);
}

void exporter_close(pde* problem, exporter_file& f) {
  VEM_TRACE("exporter_close_0");
  // The rest of the buffer must be out before the file is closed or committed. A failed write
  // skips both and goes to the undoing below.
  bool ok = drain(f);
  if (ok && f.append >= 0) {
    if (::close(f.append) != 0)
      ok = fail(f, errno);
    else
      f.append = -1;
  } else if (ok && !safefile_commit(f.fresh)) {
    f.error = f.fresh.error;
    ok = false;
  }
  if (ok) return;
  cut_back(f);
  safefile_abandon(f.fresh);
  if (FILE* d = debug_stream()) std::fprintf(d, "export failed: %s\n", f.error.c_str());
  // Raised last, when the disk is already restored, because the error may unwind past the caller.
  std::string message = "Can't write Export File " + f.error;
  pdedat_exec_err(problem, message.c_str());
}

void exporter_print_values(exporter_file& f, const double* v, int32_t n) {
  for (int32_t k = 0; k < n; ++k) {
    // Right-aligned in width 15, always after a blank: a value of 15 characters or more
    // (small magnitudes, negative exponents) would otherwise run into the one before it.
    exporter_printf(f, " %14.12g", v[k]);
    if ((k + 1) % 5 == 0 || k + 1 == n) exporter_printf(f, "\n");
  }
}

// ---- Names ------------------------------------------------------------------------------

namespace {

// The separator and the position in two digits at least, a leading blank made "0".
void add_position(strings& out, const char* separator, uint16_t position) {
  char text[16];
  // Position 7 gives " 7" and then "07", 12 stays "12" and 123 stays "123". Only a one-digit
  // number has a blank to replace.
  std::snprintf(text, sizeof text, "%*d", 2, position);
  if (text[0] == ' ') text[0] = '0';
  strings_addto(out, separator);
  strings_addto(out, text);
}

// "_" and the mode of an eigenvalue problem, the stage of a staged one or the write count of
// a time-dependent one; nothing for a steady problem of one stage.
void add_counter(strings& out, const pde& pr, uint16_t writes) {
  // -1 stands for no counter, since 0 is a number that would be printed. The order of the tests
  // decides when several apply: an eigenvalue problem uses its mode even if it is staged, and a
  // staged problem its stage even if it depends on time.
  int counter = -1;
  if (pr.eigen != 0)
    counter = pr.mode;
  else if (pr.stages > 1)
    counter = pr.stage;
  else if (pr.timedep != 0)
    counter = writes;
  if (counter < 0) return;
  char text[16];
  std::snprintf(text, sizeof text, "_%d", counter);
  strings_addto(out, text);
}

}  // namespace

// Builds the name from left to right in export_name. With position 7 and counter 2, problem "heat"
// gives "heat.p07_2" for form 1 and ".p", but "heat_07_2.tbl" for form 2 and ".tbl", because form
// 1 uses the extension as the separator before the position.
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
    // Keeps the last step from adding an extension to a name given by the user. A counter may
    // still follow it.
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

// The line number is held so that the destructor can take the same line off the pad, also when an
// error unwinds the export. The pad must outlive this object.
exporter_pad_line::exporter_pad_line(display& pad, const char* text)
    : pad_(pad), line_(display_report(pad, 0, text)) {}
exporter_pad_line::~exporter_pad_line() { display_unreport(pad_, line_); }

// Domain numbers start at 1 and 0 means none. A number above the count also gives null, so callers
// test just for null.
plot_domain* exporter_domain_of(pde& pr, const plot& p) {
  return p.domain != 0 && pr.plt != nullptr && p.domain <= pr.plt->domains.count
             ? &pr.plt->domains(p.domain)
             : nullptr;
}

// An empty declared name counts as missing. List entries start at 1 while k starts at 0, hence k +
// 1, and k must be 0 to 2 for the axis names and the fallback.
const char* exporter_coordinate_name(const pde& pr, int k) {
  const strlist& names = pr.decl.coordnames;
  if (names.count > k && strings_text(strlist_entry(names, k + 1))[0] != '\0')
    return strings_text(strlist_entry(names, k + 1));
  if (strings_text(pr.axisname[k])[0] != '\0') return strings_text(pr.axisname[k]);
  static const char* const fallback[3] = {"X", "Y", "Z"};
  return fallback[k];
}

bool exporter_open_file(exporter_file& f, const char* name, bool append) {
  f.name = name;
  f.error.clear();
  f.text.clear();
  // A new file needs no start length, because append stays negative and cut_back then has nothing
  // to do.
  if (!append) {
    if (safefile_open(f.fresh, f.name.c_str())) return true;
    f.error = f.fresh.error;
    return false;
  }
  const char* reason = nullptr;
  f.append = outfile_open(f.name.c_str(), O_WRONLY | O_APPEND, outfile_links::refuse, reason);
  struct stat st {};
  if (f.append >= 0 && ::fstat(f.append, &st) != 0) {
    reason = vem_errno_text(errno);
    ::close(f.append);  // not cut back: nothing of this write is in it
    f.append = -1;
  }
  if (reason != nullptr) {
    f.error = f.name + ": " + reason;
    return false;
  }
  // Must be taken before the first write, as it is the length cut_back returns to.
  f.start = st.st_size;
  return true;
}

void exporter_get_print_file(pde* problem, plot& p, uint8_t form, exporter_file& f) {
  VEM_TRACE("exporter_get_print_file_0");
  // Counted before the name is made and the append decided, so the first write has number 1. A
  // time-dependent plot thus starts at "_1", and a MERGE plot makes its file anew on write 1 and
  // appends from write 2 on.
  ++p.export_writes;
  const bool merge = (p.flags & plot_flag_merge) != 0;
  const uint8_t no_counter = merge || p.kind == plot_history ? 1 : 0;
  print_file_name(problem, p, form == 1 ? ".p" : ".tbl", no_counter, form);
  if (exporter_open_file(f, strings_text(p.export_name), p.export_writes > 1 && merge)) return;
  std::string message = "Can't open Export File " + f.error;
  if (problem->log != nullptr) std::fprintf(problem->log, "%s\n", message.c_str());
  pdedat_exec_err(problem, message.c_str());
}

// The braces enclose the block as a comment. At most one of the mode, stage and time lines is
// printed, with the mode first and the time last in rank.
void exporter_print_header(pde* problem, exporter_file& f, const plot& p) {
  VEM_TRACE("exporter_print_header_0");
  const pde& pr = *problem;
  exporter_printf(f, "{\n%s\n%s\n",
                  exporter_banner != nullptr ? strings_text(*exporter_banner) : "",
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

void exporter_print_point(pde* problem, exporter_file& f, const pointd& plane, const point3d& space,
                          double distance, double time, const vectord& values,
                          const strings& format, const textloc& format_pos, uint8_t exterior) {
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
    // A '#' that is the last character has no code after it and is printed as it stands.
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
      // Outside a repeated part this prints the first value, since repeat starts at 1. After a
      // finished loop it prints the last one.
      case 'I': value(repeat); break;
      case 'E':
        // An #E without an #R before it is ignored.
        if (repeat_start >= 0 && repeat < count) {
          ++repeat;
          i = repeat_start;
        }
        break;
      default:
        if (code >= '1' && code <= '9') {
          value(code - '0');
        } else {
          // An unknown character makes '#' alone mean the first value, and stepping back lets that
          // character be read again. "# " prints the value and a blank, and in "##X" the second
          // '#' opens the code #X.
          value(1);
          --i;  // the character after '#' is text
        }
        break;
    }
  }
  if (exterior != 0) exporter_printf(f, " }");
  exporter_printf(f, "\n");
}

// With U for undefined, U 5 U 7 becomes U 5 5 7 going forward and 5 5 5 7 going backward, so gaps
// take the value to their left and only leading ones the value to their right. The exact
// comparison works because the marker is assigned, not computed. If no entry is defined, the
// marker stays throughout.
double fillin(vectord& values) {
  const int32_t n = values.length;
  double held = exporter_undefined;
  for (int32_t k = 1; k <= n; ++k) {
    if (values(k) == exporter_undefined)
      values(k) = held;
    else
      held = values(k);
  }
  held = exporter_undefined;
  for (int32_t k = n; k >= 1; --k) {
    if (values(k) == exporter_undefined)
      values(k) = held;
    else
      held = values(k);
  }
  return held;
}

// ---- Table export -------------------------------------------------------------------------

namespace {

// The grid of one axis: n points from a to b, or the middle of them when n is 1.
struct axis {
  double lo, hi, step;
  int32_t n;
  // Points are counted from 1. From 0 to 10 with n = 5 the step is 2.5 and point 2 lies at 2.5;
  // with n = 1 the single point lies at 5.
  double at(int32_t i) const { return n == 1 ? 0.5 * (lo + hi) : lo + (i - 1) * step; }
};

axis make_axis(double lo, double hi, int32_t n) {
  // A count of zero becomes one point, so callers must take the count back from the axis and not
  // use the one they passed in.
  axis a{lo, hi, 0.0, n < 1 ? 1 : n};
  if (a.n > 1) a.step = (hi - lo) / (a.n - 1);
  return a;
}

void print_axis(exporter_file& f, const char* label, const axis& a) {
  exporter_printf(f, "\n %s %d\n", label, a.n);
  std::vector<double> v(static_cast<size_t>(a.n));
  for (int32_t i = 1; i <= a.n; ++i) v[static_cast<size_t>(i - 1)] = a.at(i);
  exporter_print_values(f, v.data(), a.n);
}

const char* axis_label(const pde& pr, const plot_domain* d, int k) {
  if (d != nullptr && strings_text(d->axis_labels[k])[0] != '\0')
    return strings_text(d->axis_labels[k]);
  if (strings_text(pr.axisname[k])[0] != '\0') return strings_text(pr.axisname[k]);
  static const char* const names[3] = {"X", "Y", "Z"};
  return names[k];
}

}  // namespace

// Samples the solution itself through the mesh's cell finder, stores the whole grid, and writes it
// afterwards in the order the format needs: point by point with FORMAT, expression by expression
// without.
void exporter_table_export(pde* problem, plot& p, uint8_t form) {
  VEM_TRACE("exporter_table_export_0");
  pde& pr = *problem;
  plot_domain* d = exporter_domain_of(pr, p);
  meshes* mesh = pr.mesh;
  const bool located = mesh != nullptr && mesh->cells.count > 0;
  if (located) mfinder_build_finder(*mesh);
  const exporter_pad_line hold_line(pr.win->pad, "Writing File");

  const bool three = pr.dim == 3;
  if (three && d != nullptr && (d->cut != 0 || d->surface != 0)) pdedat_construction_trap();
  double box[6] = {0, 0, 0, 0, 0, 0};
  if (d != nullptr)
    for (int k = 0; k < 6; ++k) box[k] = d->box[k];
  // Without a plot domain the box is still all zeros, so this also covers that case. Only the
  // width in x is tested.
  if (box[3] == box[0] && pr.dom != nullptr) {
    const bounds& b = pr.dom->bound;
    const double whole[6] = {b.xmin, b.ymin, b.zmin, b.xmax, b.ymax, b.zmax};
    for (int k = 0; k < 6; ++k) box[k] = whole[k];
  }
  const uint16_t g1 = d != nullptr ? d->grid[0] : 0, g2 = d != nullptr ? d->grid[1] : 0,
                 g3 = d != nullptr ? d->grid[2] : 0;
  // The plot's own count goes first, then the domain's, and for y and z the x count last. With
  // print counts 20, 0, 0 and domain counts 40, 30, 0 the grid is 20 by 30 by 20.
  int32_t nx = p.print_counts[0] != 0 ? p.print_counts[0] : g1;
  int32_t ny = p.print_counts[1] != 0 ? p.print_counts[1] : g2 != 0 ? g2 : nx;
  int32_t nz = 1;
  if (three) nz = p.print_counts[2] != 0 ? p.print_counts[2] : g3 != 0 ? g3 : nx;
  const axis ax = make_axis(box[0], box[3], nx);
  const axis ay = make_axis(box[1], box[4], ny);
  const axis az = three ? make_axis(box[2], box[5], nz) : make_axis(0, 0, 1);
  // The axes may have raised a zero count to one, and the array sizes and loops below must agree
  // with them.
  nx = ax.n;
  ny = ay.n;
  nz = az.n;

  exporter_file f;
  exporter_get_print_file(problem, p, form, f);
  exporter_print_header(problem, f, p);
  const bool formatted = (p.flags & plot_flag_format) != 0;
  if (!formatted) {
    print_axis(f, axis_label(pr, d, 0), ax);
    print_axis(f, axis_label(pr, d, 1), ay);
    if (three) print_axis(f, axis_label(pr, d, 2), az);
  }

  // Values by expression, then z, y and x; a point in no cell is marked exterior.
  const int32_t ne = p.compiled.length;
  // x runs fastest, then y, z and the expression. Point (i, j, k) lies at (k-1)*plane + (j-1)*row
  // + (i-1) within the block of its expression, so one row is contiguous.
  const size_t row = static_cast<size_t>(nx), plane = row * static_cast<size_t>(ny);
  std::vector<double> values(plane * static_cast<size_t>(nz) * static_cast<size_t>(ne > 0 ? ne : 1),
                             exporter_undefined);
  std::vector<uint8_t> exterior(plane * static_cast<size_t>(nz), 1);
  // The y at which each row was finally sampled. The formatted lines print it, while the axis
  // block has already listed the regular positions.
  std::vector<double> rowy(static_cast<size_t>(nz) * static_cast<size_t>(ny));
  elements_context cell{};
  treeval_point point{};
  std::vector<int32_t> cells(row);
  const size_t volume = plane * static_cast<size_t>(nz);
  auto value_at = [&](int32_t e, size_t base) {
    return &values[static_cast<size_t>(e - 1) * volume + base];
  };
  vectord fill{};
  struct free_fill {
    vectord& v;
    ~free_fill() { vectord_free(v); }
  } hold_fill{fill};
  for (int32_t k = 1; k <= nz; ++k) {
    for (int32_t j = 1; j <= ny; ++j) {
      double y = ay.at(j);
      const double middle = 0.5 * (ay.lo + ay.hi);
      // With ny = 5, rows 1 and 2 move up and rows 3 to 5 move down. A single row has step 0 and
      // therefore no shift, which ends the search after one pass.
      const double shift = (j - 1 < ny / 2 ? 0.1 : -0.1) * ay.step;  // rows from 0
      // Sample the row; a row wholly outside moves towards the middle while it may.
      const size_t base = static_cast<size_t>(k - 1) * plane + static_cast<size_t>(j - 1) * row;
      for (;;) {
        bool any = false;
        for (int32_t i = 1; i <= nx; ++i) {
          // Each point starts from a fresh record. The link to cell must be set before the search,
          // since the region is read from cell afterwards.
          point = treeval_point{};
          point.cell = &cell;
          point.x = ax.at(i);
          point.y = y;
          point.z = az.at(k);
          point.t = pr.time;
          point.values = &pr.solution;
          const int32_t c = located ? mfinder_find_cell(point, mesh, 0.1) : 0;
          cells[static_cast<size_t>(i - 1)] = c;
          for (int32_t e = 1; e <= ne; ++e) {
            double v = exporter_undefined;
            if (c != 0) {
              const trees_vector& per = p.compiled[e];
              // An expression has one tree per region. A region without one leaves the value
              // undefined although the point lies in a cell, so it is filled from its neighbours
              // but not marked exterior.
              const trees* t =
                  cell.region >= 1 && cell.region <= per.length ? per[cell.region] : nullptr;
              if (t != nullptr) v = treeval_eval(problem, t, point);
            }
            value_at(e, base)[i - 1] = v;
          }
          any = any || c != 0;
        }
        if (any || shift == 0.0) break;
        const double next = y + shift;
        // Stopping at the middle bounds the search. On an axis from 0 to 4 with step 1 the first
        // row moves by 0.1 from 0 to about 2 at most, and keeps the last y tried.
        if ((shift > 0 && next > middle) || (shift < 0 && next < middle)) break;
        y = next;
      }
      rowy[static_cast<size_t>((k - 1) * ny + (j - 1))] = y;
      // Filling runs along x within one row and one expression, so values never cross between
      // rows. A row with no defined value keeps the marker and is written with it.
      for (int32_t e = 1; e <= ne; ++e) {
        vectord_resize(fill, nx, nx);
        for (int32_t i = 1; i <= nx; ++i) fill(i) = value_at(e, base)[i - 1];
        fillin(fill);
        for (int32_t i = 1; i <= nx; ++i) value_at(e, base)[i - 1] = fill(i);
      }
      // Taken from the cells found in the last pass, not from the values, which are filled by now.
      for (int32_t i = 1; i <= nx; ++i)
        exterior[base + static_cast<size_t>(i - 1)] =
            cells[static_cast<size_t>(i - 1)] == 0 ? 1 : 0;
    }
  }

  if (formatted) {
    vectord at{};
    struct free_at {
      vectord& v;
      ~free_at() { vectord_free(v); }
    } hold_at{at};
    vectord_resize(at, ne, ne);
    for (int32_t k = 1; k <= nz; ++k)
      for (int32_t j = 1; j <= ny; ++j)
        for (int32_t i = 1; i <= nx; ++i) {
          const size_t base = static_cast<size_t>(k - 1) * plane +
                              static_cast<size_t>(j - 1) * row + static_cast<size_t>(i - 1);
          // Gathers the values of one point from the separate expression blocks, so that #1, #2
          // and so on follow the order of the expressions.
          for (int32_t e = 1; e <= ne; ++e) at(e) = *value_at(e, base);
          const double y = rowy[static_cast<size_t>((k - 1) * ny + (j - 1))];
          const point3d here{ax.at(i), y, az.at(k)};
          exporter_print_point(problem, f, pointd{here.x, here.y}, here, 0, pr.time, at, p.format,
                               p.format_pos, exterior[base]);
        }
  } else {
    for (int32_t e = 1; e <= ne; ++e) {
      exporter_printf(f, "\n DATA \n");
      for (int32_t k = 1; k <= nz; ++k)
        for (int32_t j = 1; j <= ny; ++j) {
          exporter_print_values(
              f, value_at(e, static_cast<size_t>(k - 1) * plane + static_cast<size_t>(j - 1) * row),
              nx);
          exporter_printf(f, "\n");
        }
    }
  }
  exporter_close(problem, f);
}

// Interpolates from the plot meshes and their node values instead of evaluating the expressions
// again. Rows are written as soon as they are sampled, so just one row is held in memory.
void exporter_print_2dplot(pde* problem, plot& p, const double* box, const vector2d& values,
                           uint8_t form) {
  VEM_TRACE("exporter_print_2dplot_0");
  pde& pr = *problem;
  plot_domain* d = exporter_domain_of(pr, p);
  tmesh_list empty{};
  tmesh_list& meshes_list = d != nullptr ? d->tmeshes : empty;
  trimesh_build_tfinder(meshes_list);
  const exporter_pad_line hold_line(pr.win->pad, "Writing File");

  const bool formatted = (p.flags & plot_flag_format) != 0;
  // Checked before the file is opened and the write counted, so this error leaves both untouched.
  if (!formatted && p.exprs.length > 1) {
    const trees* second = p.exprs[2];
    pdedat_parse_err(problem, second != nullptr ? second->loc : p.format_pos,
                     "Too Many Table Functions");
  }
  const uint16_t g1 = d != nullptr ? d->grid[0] : 0, g2 = d != nullptr ? d->grid[1] : 0;
  const int32_t nx0 = p.print_counts[0] != 0 ? p.print_counts[0] : g1;
  const int32_t ny0 = p.print_counts[1] != 0 ? p.print_counts[1] : g2 != 0 ? g2 : nx0;
  // The box holds both lower corners first, so x takes entries 0 and 2 and y entries 1 and 3.
  const axis ax = make_axis(box[0], box[2], nx0);
  const axis ay = make_axis(box[1], box[3], ny0);
  const int32_t nx = ax.n, ny = ay.n;

  exporter_file f;
  exporter_get_print_file(problem, p, form, f);
  exporter_print_header(problem, f, p);
  if (!formatted) {
    print_axis(f, axis_label(pr, d, 0), ax);
    print_axis(f, axis_label(pr, d, 1), ay);
    exporter_printf(f, "\n DATA \n");
  }
  vectord row{}, at{};
  vem_scope<vectord, vectord_free> free_row(row), free_at(at);
  vectord_resize(row, nx, nx);
  // One value per point, so with FORMAT a code #2 or higher is the illegal index error, whatever
  // the number of expressions.
  vectord_resize(at, 1, 1);
  std::vector<uint8_t> exterior(static_cast<size_t>(nx));
  elements_work work;
  double u[basisfun_max_functions];
  // The value of the plot mesh at (x, y), or undefined when no plot cell is near.
  auto sample = [&](double x, double y) {
    const trimesh_hit hit = trimesh_found(trimesh_find_tcell(meshes_list, pointd{x, y}, 0.01));
    // A mesh number beyond the given values has nothing to interpolate and counts as outside.
    if (hit.cell == 0 || hit.mesh > values.length) return exporter_undefined;
    const tmesh& t = trimesh_at(meshes_list, hit.mesh);
    // Must come first: the local coordinates and the interpolation below both read the work
    // record, and the interpolation the node values in u.
    trimesh_tlocalize(work, t, hit.cell, u, values(hit.mesh));
    const double global[3] = {x, y, 0};
    double local[4];
    elements_get_lcoords(local, global, work, 0.5);
    return elements_interpu(basisfun_code_of(t.basis), local, work, u);
  };
  for (int32_t j = 1; j <= ny; ++j) {
    double y = ay.at(j);
    const double middle = 0.5 * (ay.lo + ay.hi);
    const double shift = (j - 1 < ny / 2 ? 0.1 : -0.1) * ay.step;
    for (;;) {
      bool any = false;
      for (int32_t i = 1; i <= nx; ++i) {
        row(i) = sample(ax.at(i), y);
        // Recorded before fillin, which removes the markers this test depends on.
        exterior[static_cast<size_t>(i - 1)] = row(i) == exporter_undefined ? 1 : 0;
        any = any || row(i) != exporter_undefined;
      }
      if (any || shift == 0.0) break;
      const double next = y + shift;
      if ((shift > 0 && next > middle) || (shift < 0 && next < middle)) break;
      y = next;
    }
    fillin(row);
    if (formatted) {
      for (int32_t i = 1; i <= nx; ++i) {
        const pointd plane{ax.at(i), y};
        point3d space{plane.x, plane.y, 0};
        // A plot on a cut or a surface has plane coordinates of its own, so the point in space is
        // worked out from them. Otherwise it is the plane point with z = 0.
        if (d != nullptr && d->cut != 0)
          pgrid2_unproject(space, *d, plane);
        else if (d != nullptr && d->surface != 0 && problem->dim == 3)
          surface_point(space, problem, *d, plane);
        at(1) = row(i);
        exporter_print_point(problem, f, plane, space, 0, pr.time, at, p.format, p.format_pos,
                             exterior[static_cast<size_t>(i - 1)]);
      }
    } else {
      exporter_print_values(f, row.data, nx);
      exporter_printf(f, "\n");
    }
    gfxscren_dispatch(0);
  }
  exporter_close(problem, f);
}

bool exporter_picture(pde* problem, uint16_t window, const char* name, uint16_t kind) {
  VEM_TRACE("exporter_picture_0");
  // Cleared first, so that a text found after a failure belongs to this picture and not to an
  // earlier one.
  gfxdev_set_error("");
  if (gfx_exportwindow(window, name, kind)) return true;
  std::string why = gfxdev_error();
  // A device that could not even be made says nothing of its own.
  if (why.empty()) why = std::string(name) + ": no device can write it";
  const std::string text = "Picture not written: " + why;
  if (FILE* dbg = debug_stream()) std::fprintf(dbg, "%s\n", text.c_str());
  // The handler may still be null, in which case the debug stream and the returned false are the
  // only signs of the failure.
  if (exporter_failure != nullptr) exporter_failure(problem, text.c_str());
  return false;
}

// The empty extension gives a name such as "heat_07_2", and the picture kind is passed on
// separately. The problem must have its plot record, as the kind is read from it without a test.
bool exporter_emf_plot(uint16_t window, pde* problem, plot& p) {
  VEM_TRACE("exporter_emf_plot_0");
  print_file_name(problem, p, "", 0, 2);
  return exporter_picture(problem, window, strings_text(p.export_name), problem->plt->opt.metafile);
}
