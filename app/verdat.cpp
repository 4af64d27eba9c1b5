// verdat: the version data of the program and the switches of its command line.
// The command line is read once at start-up; its file parameter opens the first problem.
#include "app/verdat.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/pdedat_report.h"
#include "base/textin.h"
#include "runtime/debug.h"
#include "runtime/vem.h"

strings verdat_product;
strings verdat_script_ext;
strings verdat_plot_ext;
strings verdat_version;
strings verdat_product_version;
strings verdat_suffix;
strings verdat_line;
strings verdat_build_stamp;

uint8_t verdat_noedit;
uint8_t verdat_fullheight = 1;
uint8_t verdat_macro;
uint8_t verdat_opendialog;
uint8_t verdat_stopparse;
uint8_t verdat_view;
uint8_t verdat_exit;
double verdat_penwidth;
strings verdat_viewname;

// "HH:MM:SS M/D/YY" from the compiler's "Mmm dd yyyy" and "hh:mm:ss".
static void build_stamp(strings& dest) {
  static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const char* date = __DATE__;
  int month = 1;
  // Each month name takes three letters of the table: "Mar" is found at offset 6, so m = 2 gives
  // month 3.
  for (int m = 0; m < 12; ++m)
    if (std::strncmp(date, months + 3 * m, 3) == 0) month = m + 1;
  // The compiler pads a one-digit day with a blank ("Jan  5 2031"); atoi skips it, so the fixed
  // offsets 4 and 7 hold for every date.
  int day = std::atoi(date + 4);
  int year = std::atoi(date + 7) % 100;
  char text[40];
  std::snprintf(text, sizeof text, "%s %d/%d/%02d", __TIME__, month, day, year);
  strings_copyto(dest, text);
}

// Needs verdat_product set beforehand. The order counts: the stamp and the version go into the
// suffix, and the suffix into the line, so a text built too early would carry old parts.
void verdat_get_version() {
  VEM_TRACE("verdat_get_version_0");
  build_stamp(verdat_build_stamp);
  strings_copyto(verdat_version, "1.0a");
  strings_copyto(verdat_product_version, verdat_product);
  strings_addto(verdat_product_version, " ");
  strings_addto(verdat_product_version, verdat_version);
  strings_copyto(verdat_suffix, " Version ");
  strings_addto(verdat_suffix, verdat_version);
  strings_addto(verdat_suffix, "  ");
  strings_addto(verdat_suffix, verdat_build_stamp);
  strings_copyto(verdat_line, verdat_product);
  strings_addto(verdat_line, verdat_suffix);
}

// A failed stat of whatever cause, a missing right on a directory included, counts as a path that
// does not exist.
static bool path_exists(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0;
}

// A leading "-" decides at once, so a file named "-a.pde" has to be given as "./-a.pde". With "/",
// "/N" is a switch unless the root directory holds an entry N, while "/home/a.pde" is a file
// parameter even when no such file exists.
bool verdat_is_switch(const char* param) {
  VEM_TRACE("verdat_is_switch_0");
  if (param[0] == '-') return true;
  if (param[0] != '/') return false;
  if (param[1] == '\0') return true;  // a lead alone: a switch without a letter
  // An absolute path is the file parameter: it exists, or it has a further separator.
  if (std::strchr(param + 1, '/') != nullptr) return false;
  return !path_exists(param);
}

// Only the first letter counts, in either case: "-view" acts as V, but "-exit" acts as E. An
// unknown letter is ignored.
static void act_on_switch(const std::string& param) {
  std::string rest = param.substr(1);
  // toupper is defined only for unsigned char values and EOF, so a negative char must be converted
  // first.
  for (char& c : rest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (rest.empty()) return;
  switch (rest[0]) {
    case 'B': pdedat_batch_mode = 1; break;
    case 'E': verdat_noedit = 0; break;
    case 'R': verdat_noedit = 1; break;
    case 'F': verdat_fullheight = 1; break;
    case 'N': verdat_fullheight = 0; break;
    case 'M': verdat_macro = verdat_macro != 0 ? 0 : 1; break;
    case 'O': verdat_opendialog = 1; break;
    case 'P': verdat_stopparse = 1; break;
    case 'V': verdat_view = 1; break;
    case 'X': verdat_exit = 1; break;
    // "-W25" gives 25 * 0.0001 = 0.0025.
    case 'W': {
      strings number{};
      strings_copyto(number, rest.c_str() + 1);
      verdat_penwidth = strings_fltval(number) * 0.0001;
      strings_free(number);
      break;
    }
    default: break;
  }
}

// The file parameter is only noted in the loop and used after it, so switches work on either side
// of it. Of several file parameters the last one wins.
void verdat_get_params() {
  VEM_TRACE("verdat_get_params_0");
  std::string file;
  bool have_file = false;
  for (int i = 1; i <= vem_param_count(); ++i) {
    std::string p = vem_param(i);
    if (p.empty()) continue;
    if (verdat_is_switch(p.c_str())) {
      act_on_switch(p);
    } else {
      file = p;
      have_file = true;
    }
  }
  if (have_file) {
    // V goes before O: with both given, the name is kept for the viewer and the directory stays as
    // it is.
    if (verdat_view != 0) {
      strings_copyto(verdat_viewname, file.c_str());
    } else if (verdat_opendialog != 0) {
      // The open dialog starts where the parameter points; a bad directory leaves it.
      if (::chdir(file.c_str()) != 0) {
      }
    } else {
      pde* problem = pdedat_new_pde(file.c_str());
      problem->noedit = verdat_noedit;
    }
  }
  if (debug_stream() == nullptr) {
    debug_debug_on_or_fail("quorvex.dbg");
    textin_text_echo(debug_stream());
  }
  // Printed also when the stream was open before; verdat_get_version must have run by now to fill
  // the line.
  std::fprintf(debug_stream(), "%s\n", strings_text(verdat_line));
}

void verdat_reset() {
  verdat_noedit = 0;
  verdat_fullheight = 1;
  verdat_macro = 0;
  verdat_opendialog = 0;
  verdat_stopparse = 0;
  verdat_view = 0;
  verdat_exit = 0;
  verdat_penwidth = 0.0;
  strings_free(verdat_viewname);
}

int verdat_register() {
  VEM_TRACE("verdat");
  return 0;
}
