// exporter: the text outputs of plots and what every export shares: the names of export
// files, their opening and header block, the FORMAT language of printed points and the
// filling of undefined values. Every export file is written so that a failure leaves no
// partial file: a new file appears under its name only when complete, and an append that
// fails is cut back to the length the file had before it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/safefile.h"
#include "base/strings.h"
#include "base/textin.h"
#include "containers/point3d.h"
#include "containers/pointd.h"
#include "containers/vector2d.h"
#include "containers/vector3d.h"
#include "containers/vectord.h"
#include "graphics/display.h"
#include "plots/plot.h"
#include "problem/pdedat.h"

// A grid value that lies in no cell.
constexpr double exporter_undefined = 1e300;

// The version banner of the header block, set by the application at start-up; an empty
// line until then.
extern const strings* exporter_banner;
// A picture that could not be written: the application puts the text (the file and the
// reason) into the problem's log and counts the run as failed. Null until it is set.
extern void (*exporter_failure)(pde* problem, const char* text);

// An open export file. Text is buffered and goes out at exporter_close; a file that is
// dropped without it (an error unwinding past its writer, say) leaves the disk as it was.
struct exporter_file {
  safefile fresh;     // a new file, under a temporary name until complete
  int append = -1;    // a MERGE file opened for appending
  int64_t start = 0;  // its length before this append
  std::string name;
  std::string text;   // not yet written
  std::string error;  // "name: reason" once a write failed
  exporter_file() = default;
  exporter_file(const exporter_file&) = delete;
  exporter_file& operator=(const exporter_file&) = delete;
  ~exporter_file();
};

// printf into the file's buffer, which is written out whenever it has grown large.
void exporter_printf(exporter_file& f, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Writes what is left and completes the file. A failure is the execution error
// "Can't write Export File " with the name and the reason, and the disk keeps what it had.
void exporter_close(pde* problem, exporter_file& f);

// The values 12 significant digits in 15 columns, five to a line (a line break after every
// fifth and after the last).
void exporter_print_values(exporter_file& f, const double* v, int32_t n);

// A status-pad line of the problem for the life of an export.
class exporter_pad_line {
 public:
  exporter_pad_line(display& pad, const char* text);
  ~exporter_pad_line();
  exporter_pad_line(const exporter_pad_line&) = delete;
  exporter_pad_line& operator=(const exporter_pad_line&) = delete;

 private:
  display& pad_;
  uint16_t line_;
};

// The plot's domain record, or null when it has none.
plot_domain* exporter_domain_of(pde& pr, const plot& p);
// The name of space coordinate k (0 for x): as declared, else the axis name, else X, Y, Z.
const char* exporter_coordinate_name(const pde& pr, int k);

// Opens f under name: a new file through the temporary-name writer, or with append an
// existing one whose length is kept for cutting back. False, with the error "name: reason",
// when it cannot be opened or something other than a regular file stands at the name.
bool exporter_open_file(exporter_file& f, const char* name, bool append);

// Forms the export file name of the plot into its export_name: the problem directory and
// name, for form 1 the extension and the list position ("heat.p07"), for form 2 "_", the
// list position and last the extension ("heat_03.tbl"); a FILE name replaces all of this
// (without an extension). Unless no_counter is set, "_" and the mode, the stage of a
// staged problem or the write count of a time-dependent one follow the position.
void print_file_name(pde* problem, plot& p, const char* extension, uint8_t no_counter,
                     uint8_t form);
// The picture of a plot-file entry, without its extension: the directory, the problem
// name, "_", the slot in two digits at least and the counter as above (writes counting the
// pictures of a time-dependent problem).
void exporter_picture_name(pde* problem, uint16_t slot, uint16_t writes, strings& out);
// Counts the write and opens the plot's printed file (form 1 ".p", form 2 ".tbl"). MERGE
// and history plots keep one name without a counter; a MERGE plot appends to it after its
// first write, every other write makes the file anew. Failure: "Can't open Export File " and the
// name, to the log and as an execution error.
void exporter_get_print_file(pde* problem, plot& p, uint8_t form, exporter_file& f);
// "{", the banner, the run header, "Title: " and the title, the mode, stage or time line
// when there is one, "}".
void exporter_print_header(pde* problem, exporter_file& f, const plot& p);
// One line of a printed point by the FORMAT text (codes #X #Y #Z #P #Q #D #T #B #N #, #1-#9
// #R #I #E, either case); a value index above the value count is the script error
// "Illegal Argument Index" at the format's position. exterior brackets the line as a
// comment.
void exporter_print_point(pde* problem, exporter_file& f, const pointd& plane, const point3d& space,
                          double distance, double time, const vectord& values,
                          const strings& format, const textloc& format_pos, uint8_t exterior);
// The TABLE export: every plotted expression on a regular grid over the plot domain's box
// (the domain's bounding box when the box has no width), nx by ny (by nz in 3D) from the
// plot's POINTS or its domain's grid counts; a count of 1 samples the middle of the box.
// Points in no cell of the mesh are filled from their row, and a row wholly outside moves
// by a tenth of a step towards the middle until it meets the mesh or would pass the middle.
// With FORMAT one point line per grid point, else the axis blocks and a DATA block per
// expression, 5 values to a line.
void exporter_table_export(pde* problem, plot& p, uint8_t form);
// The printed values of a contour or surface plot ("PRINT"): the node values of each plot
// mesh (values(m) for mesh m) on an nx by ny grid over box (xmin, ymin, xmax, ymax), nx and
// ny from the plot's print counts or its domain's grid counts; a count of 1 samples the
// middle. A point near no plot cell is undefined and filled from its row; a row wholly
// outside moves by a tenth of a step towards the middle until it meets a cell or would pass
// the middle. Without FORMAT: the axis blocks, " DATA " and the rows 5 values to a line,
// each followed by an empty line; more than one expression is then the script error "Too
// Many Table Functions". With FORMAT one point line per grid point.
void exporter_print_2dplot(pde* problem, plot& p, const double* box, const vector2d& values,
                           uint8_t form);
// The nodes of every 1D plot mesh as one sequence along the line: repeatedly the mesh whose
// next unused node lies least far along (the first mesh on ties), copied from there up to
// and with the end of its chain (node tag 3) or its last node; unused nodes (tag 0) are
// passed over. keys(i) is mesh * 2^24 + node.
void merge_lineout(vectord& distances, std::vector<int64_t>& keys, const plot_tmeshes& meshes);
// The printed values of an elevation ("PRINT"): the merged nodes of its 1D plot meshes with
// values(e)(m)(n) of every expression. With FORMAT one point line per node (its place in
// space as both points, its distance, the time); without it the distance block under the
// horizontal label and a DATA block per expression, with its integral under INTEGRATE.
void exporter_print_lineout(pde* problem, plot& p, const vector3d& values, const vectord& integrals,
                            uint8_t form);
// The window as a picture of the export kind under the name (its extension that of the
// kind). A picture not written is the failure "Picture not written: " with the file and
// the reason; false then.
bool exporter_picture(pde* problem, uint16_t window, const char* name, uint16_t kind);
// The window as a picture of the problem's metafile kind (SVG for "EMF", PDF for "WMF"),
// named as a form 2 export with the counter. False, with the log told, when it failed.
bool exporter_emf_plot(uint16_t window, pde* problem, plot& p);
// The TECPLOT export: the mesh region by region as finite-element point zones, with the
// values of the plot's expressions at every node; a MERGE plot appends its zones to the
// file of its first write. A double quote in a title, coordinate name or expression text
// is written as "'".
void exporter_tecp_export(pde* problem, plot& p);
// The transfer file: the header block, the mesh region by region with the expressions'
// values at its nodes and its cells, and " 0 NODES" after the last region. It is written
// anew at every export, under one name.
void exporter_transfer_export(pde* problem, plot& p);
// The CDF export: the first call creates the netCDF file of the plot (".cdf", no counter)
// with its grid coordinates, every call appends one record of the expressions sampled on
// the grid over the plot domain's box; with a time, stage or mode record dimension the
// file collects every output of the run. A point in no cell holds the missing value; a
// column wholly outside moves by a tenth of a step towards the middle until it meets the
// mesh or would pass the middle. The file appears under its name with its first complete
// record.
void exporter_cdf_export(pde* problem, plot& p);
// Creates and defines the file and writes the coordinates.
void cdf_init(pde* problem, plot& p);
// Closes the netCDF files of the problem's exports. A file that failed is cut back to its
// last complete record, and the failure is the execution error "Can't write Export File "
// with the name and the reason.
void exporter_close_exports(pde* problem);
// Fills undefined entries from their defined neighbours (forward, then backward); returns
// the first defined value, or exporter_undefined when there is none.
double fillin(vectord& values);
