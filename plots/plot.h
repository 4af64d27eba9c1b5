// plot: the plot records of a problem. Every plot, monitor, history and export that a
// script asks for is one plot record; plots whose plotted sets are equal share one plot
// domain record; plot time records say when a group of plots is drawn. The tables are
// 1-based and a plot is named everywhere by its index in the plot table.
// The script actions fill the records while they parse, the plot driver reads them, and the
// problem frees them with itself (plot_register_part).
#pragma once

#include <cstdint>

#include "base/filio.h"
#include "base/strings.h"
#include "base/strlist.h"
#include "base/textin.h"
#include "containers/matrixn.h"
#include "containers/point3d.h"
#include "containers/vector2d.h"
#include "containers/vector2t.h"
#include "containers/vector3d.h"
#include "containers/vector4d.h"
#include "containers/vectorb.h"
#include "containers/vectord.h"
#include "containers/vectorn.h"
#include "graphics/gfx1d.h"
#include "symbolic/trees.h"

struct pde;
struct meshes;
struct tmesh;  // a plot mesh, built by the plot-mesh builders

// Plot kinds, the kind byte of a plot record. The export kinds are 9 to 12.
enum : uint8_t {
  plot_elevation = 0,
  plot_grid = 1,
  plot_grid3 = 2,
  plot_contour = 3,
  plot_surface = 4,
  plot_vector = 5,
  plot_flow = 6,
  plot_history = 7,
  plot_summary = 8,
  plot_cdf = 9,
  plot_tecplot = 10,
  plot_table_export = 11,
  plot_transfer = 12
};
inline bool plot_is_export(uint8_t kind) { return kind >= plot_cdf && kind <= plot_transfer; }

// The flag bits of a plot record. zoom_z has the bit that no other flag uses.
enum : uint32_t {
  plot_flag_emf = 0x400,
  plot_flag_merge = 0x800,
  plot_flag_format = 0x1000,
  plot_flag_zoom_only = 0x2000,  // zoom to the plot domain's zoom rectangle
  plot_flag_zoom_z = 0x4000,
  plot_flag_zoom_x = 0x8000,
  plot_flag_zoom_y = 0x10000,
  plot_flag_mesh = 0x20000,
  plot_flag_painted = 0x40000,
  plot_flag_notips = 0x80000,
  plot_flag_pstereo = 0x100000,
  plot_flag_xstereo = 0x200000,
  plot_flag_rgstereo = 0x400000,
  plot_flag_fixed_range = 0x800000,
  plot_flag_norm = 0x1000000,
  plot_flag_monitor = 0x2000000,
  plot_flag_interactive = 0x4000000,
  plot_flag_integrate = 0x8000000,
  plot_flag_file = 0x10000000,
  plot_flag_print_only = 0x20000000,
  plot_flag_print = 0x40000000
};

// Log code bits: logarithmic axes.
enum : uint8_t { plot_log_x = 4, plot_log_y = 2, plot_log_z = 1 };

struct plot {
  uint16_t index;          // its own index in the plot table
  uint16_t list_position;  // in the monitor, plot or export list it was appended to
  uint16_t print_counts[3];
  uint16_t export_file;  // kept by the export writers
  uint16_t export_writes;
  uint32_t cdf_records;     // records written to its netCDF file
  uint16_t picture_writes;  // pictures written of its plot-file entries
  uint16_t drawn_stage;     // the stage and cycle of a time run at which its plot times
  int32_t drawn_cycle;      // last drew it (stage 0: never)
  uint16_t log_limit;       // decades shown on a logarithmic axis
  uint16_t window, plot_view, label_view;
  matrixn mode_views;  // eigenvalue problems: per mode (window, plot view, label view)
  uint8_t color_mode;  // 0 colour, 1 MONO or GRAY, 2 BLACK
  uint8_t kind;
  uint8_t log_code;
  uint32_t flags;
  uint16_t domain;   // index in the plot domain table; 0 for none
  trees* range_low;  // the RANGE ends as written, null when absent
  trees* range_high;
  trees_vector exprs;      // the plotted expressions as parsed, in script order
  trees_vector2 compiled;  // per expression, one prepared tree per region
  textloc format_pos;
  strings title;
  strings export_name;
  strings file_name;
  strings zoom_text;   // the text of the first qualifier clause
  strlist expr_texts;  // the script text of each expression
  strings format;
  vectorn fits;  // fitted functions the expressions use
  strlist report_labels;
  trees_vector reports;  // one per report item; null for a bare string item
  trees_vector compiled_reports;
  pde* owner;
  vector2d integrals;  // per mode, the integrals of INTEGRATE
  double range[4];     // range low value, data minimum, range high value, data maximum
  double range_at[4];  // x, y of the data minimum, then x, y of the data maximum
  // The computed data, by kind: vector4d for elevations, grids and vectors; vector3d for
  // contours, surfaces and histories; a history's points; three lists for netCDF.
  vector4d data4;
  vector3d data3;
  point3d_list history_points;
  vectorb history_outside;  // per history point: found outside the mesh and logged once
  vectord cdf[3];
  double viewpoint[3];  // x, y and the polar angle in radians
};

// The line of a FROM ... TO elevation: its ends, direction, the plane through it and, in
// three dimensions, a second plane through it.
struct plot_path {
  double from[3], to[3];
  double direction[3], unit[3], length;
  double plane[4];  // n.p + c = 0: n, c
  double side[4];
  // Set by the 1D plot-mesh builder: the distance within which two plot nodes are one, and
  // the least and greatest distance along the line that plot cells cover.
  double tolerance;
  double range[2];
};

// The plane of an ON equation a x + b y + c z + d = 0 with a unit normal, and an
// orthonormal frame in it (its first and second axes).
struct plot_cut {
  double plane[4];
  double axis1[3], axis2[3];
};

// The plot meshes of a plot domain, one per material; each slot up to the capacity points
// to a record of its own.
struct plot_tmeshes {
  int32_t count;
  int32_t capacity;
  tmesh** data;
};

struct plot_domain {
  uint8_t valid;  // the plot mesh is built for the current mesh
  uint8_t cut;    // a plane given by an equation
  uint8_t zoomed;
  uint8_t line;           // a straight line FROM ... TO
  uint8_t vector;         // the plot mesh serves a vector plot
  uint8_t surface_flag;   // 1 for surface and vector plots
  uint8_t box_from_mesh;  // the box is the mesh extent; a zoom clears it
  uint8_t plane_axis;     // 1, 2, 3: the coordinate a cutting plane holds constant
  uint8_t linearize;      // the meshes become 3-node triangles trimmed to the window
  uint16_t grid[3];
  double spacing;  // the refinement spacing, from the points across the window
  uint16_t boundary, region, surface;
  double box[6];  // xmin, ymin, zmin, xmax, ymax, zmax
  double padded[4];
  double zoom_rect[4];
  double extent[4];  // xmin, ymin, xmax, ymax of every plot-mesh node
  strings axis_labels[3];
  meshes* source;
  vector2t marks[2];
  plot_tmeshes tmeshes;
  plot_path path;
  plot_cut cutplane;
  vectorb bytes;
};

struct plot_time {
  uint8_t monitor;  // made in the MONITORS section
  uint16_t cycle;   // draw every n-th step; 0 when times are listed
  vectord times;
  vectorn plots;
};

template <class R>
struct plot_records {
  uint16_t count;
  uint16_t capacity;
  R* data;
  R& operator()(int32_t i) { return data[i - 1]; }
  const R& operator()(int32_t i) const { return data[i - 1]; }
};
using plot_table = plot_records<plot>;
using plot_domain_table = plot_records<plot_domain>;
using plot_time_table = plot_records<plot_time>;

// The plot part of a problem.
struct plotdat {
  plot_table plots;
  plot_domain_table domains;
  plot_time_table times;
  vectorn monitors;     // plots of MONITORS
  vectorn list;         // plots of PLOTS and HISTORIES except exports
  vectorn exports;      // the export kinds of those sections
  vectorn histories;    // every history plot, also in its monitor or plot list
  vectord abscissa;     // the time or stage of every stored history point
  double viewpoint[3];  // the default view point of surface plots (x, y, polar angle)
  double lastplot;      // the latest plot time listed
  // Every plot record, exports too: the plot file's slots are the records' numbers; set
  // after the parse.
  uint16_t nplots;
  IOfile plotfile;  // the plot file of the run, closed before every parse
};

// A zero-filled array of the new capacity holding the first (old) count records; the byte
// counter grows by the capacity change. The new count is not checked against it.
void plot_resize(plot_table& t, uint16_t count, uint16_t capacity);
void plot_resize(plot_domain_table& t, uint16_t count, uint16_t capacity);
void plot_resize(plot_time_table& t, uint16_t count, uint16_t capacity);
// A new zero-filled record at the end, growing by 16 when full; returns its index.
uint16_t plot_one_more(plot_table& t);
uint16_t plot_one_more(plot_domain_table& t);
// Releases every record's parts and the array; count and capacity become 0.
void plot_free(plot_table& t);
void plot_free(plot_domain_table& t);
void plot_free(plot_time_table& t);
// The last plot domain record is dropped for the first earlier one equal to it, whose index
// is returned; otherwise the last index.
uint16_t plot_assign_plot_mesh(plot_domain_table& t);

// The colours of a frame for a colour mode (0 colour, 1 gray, 2 black); another mode keeps
// them. The ramp limit takes the low byte of cycle and the reversed flag takes thermal
// either way; spare colour 1 and the font are never touched.
void plot_fixcolors(gfx1d& frame, uint8_t mode, uint16_t cycle, uint8_t thermal);

// Plot meshes are released by their builder, which installs its release of a whole list
// (every record and the block) here.
using plot_tmesh_release = void (*)(plot_tmeshes& list);
void plot_set_tmesh_release(plot_tmesh_release release);
plot_tmesh_release plot_get_tmesh_release();

plotdat* plotdat_new();
void plotdat_clear(plotdat& part);
void plotdat_free(plotdat*& part);

// Also installs the plot pass of the equation builder.
int plot_register();
// Makes the plot part with every problem, empties it before every parse (before the tree
// pool it refers to goes) and frees it with the problem.
int plot_register_part();
