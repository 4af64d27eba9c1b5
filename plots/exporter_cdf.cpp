// exporter: the netCDF export. The grid of the first call is kept in the plot domain, the
// file stays open between calls, and each call appends one record and rewrites the header
// with the record count and the running value range.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "domain/domain.h"
#include "graphics/display.h"
#include "graphics/windat.h"
#include "mesh/meshes.h"
#include "mesh/mfinder.h"
#include "plots/exporter.h"
#include "plots/netcdf.h"
#include "plots/plot.h"
#include "runtime/vem.h"
#include "symbolic/treeval.h"

namespace {

// Copying the 64 bits gives the constants below their exact value, whatever rounding a decimal
// literal would get.
double from_bits(uint64_t b) {
  double v;
  std::memcpy(&v, &b, 8);
  return v;
}

// 1e37 one unit in the last place low, and the initial valid range +-9.9e36.
const double missing = from_bits(0x479E17B84357691Aull);
const double range_low = from_bits(0xC79DCAAEBD8C4BE4ull);
const double range_high = from_bits(0x479DCAAEBD8C4BE4ull);

// The record dimension's name, or null for a run without one.
const char* record_name(const pde& pr) {
  // The order of the tests, time before stages before modes, must match record_value. A non-null
  // result is also what gives the file a record dimension.
  if (pr.timedep != 0) {
    if (pr.decl.coordnames.count >= 4 &&
        strings_text(strlist_entry(pr.decl.coordnames, 4))[0] != '\0')
      return strings_text(strlist_entry(pr.decl.coordnames, 4));
    return strings_text(pr.axisname[3])[0] != '\0' ? strings_text(pr.axisname[3]) : "Time";
  }
  if (pr.stages > 1) return "Stage";
  if (pr.eigen != 0) return "Mode";
  return nullptr;
}

// Meaningful only where record_name returned a name: a run of no such kind would fall through to
// the mode.
double record_value(const pde& pr) {
  if (pr.timedep != 0) return pr.time;
  if (pr.stages > 1) return pr.stage;
  return pr.mode;
}

// A netCDF name for an expression text: '/' and control characters become '_', and a name
// already taken gets "_2", "_3", ... .
std::string unique_name(std::string text, std::set<std::string>& taken) {
  // The cast keeps bytes from 128 up, as in UTF-8 text, from comparing as negative and being
  // replaced.
  for (char& c : text)
    if (c == '/' || static_cast<unsigned char>(c) < 32 || c == 127) c = '_';
  if (text.empty()) text = "_";
  std::string name = text;
  // With "u/v" given twice, the first becomes "u_v" and the second "u_v_2". The suffix goes on the
  // cleaned text, so a third is "u_v_3", not "u_v_2_3".
  for (int k = 2; taken.count(name) != 0; ++k) name = text + "_" + std::to_string(k);
  taken.insert(name);
  return name;
}

// Five points from 0 to 1 give a step of 0.25, and at() puts point 2 at 0.25. A count of 1 gives 0
// instead of a division by zero, which the export later reads as no room to shift.
double step_of(double lo, double hi, uint16_t n) { return n > 1 ? (hi - lo) / (n - 1) : 0.0; }
// Grid point i (from 1) of an axis; a count of 1 samples the middle.
double at(double lo, double hi, uint16_t n, int32_t i) {
  return n > 1 ? lo + (i - 1) * step_of(lo, hi, n) : 0.5 * (lo + hi);
}

uint8_t value_type(const pde& pr) {
  return pr.plt->opt.cdfdouble != 0 ? netcdf_double : netcdf_float;
}

// A put names no variable, so the data must be handed over in the order in which the variables
// were defined.
void fix_put(uint16_t id, uint8_t type, const vectord& values) {
  static vectors singles;
  if (type == netcdf_double) {
    netcdf_cdf_put(id, values);
    return;
  }
  vectors_resize(singles, values.length, values.length);
  for (int32_t i = 1; i <= values.length; ++i) singles(i) = static_cast<float>(values(i));
  netcdf_cdf_put(id, singles);
}

// Closes the file after a failure and reports it with the reason.
[[noreturn]] void cdf_fail(pde* problem, plot& p, const char* what) {
  // The error text is looked up by file id, so it is fetched before the close. Clearing
  // export_file keeps exporter_close_exports from closing the file again.
  std::string message = std::string(what) + " " + netcdf_cdf_error(p.export_file);
  netcdf_cdf_close(p.export_file);
  p.export_file = 0;
  pdedat_exec_err(problem, message.c_str());
}

}  // namespace

void cdf_init(pde* problem, plot& p) {
  VEM_TRACE("cdf_init_0");
  pde& pr = *problem;
  plot_domain* d = exporter_domain_of(pr, p);
  if (d == nullptr)
    pdedat_exec_err(problem, "Can't open CDF output file: the export has no plot domain");
  const bool three = pr.dim == 3;
  if (three && (d->surface_flag != 0 || d->cut != 0)) pdedat_construction_trap();
  // A box without extent in x counts as not given and takes the bounds of the whole domain. The
  // lows are in 0 to 2, the highs in 3 to 5.
  if (d->box[3] == d->box[0] && pr.dom != nullptr) {
    const bounds& b = pr.dom->bound;
    const double whole[6] = {b.xmin, b.ymin, b.zmin, b.xmax, b.ymax, b.zmax};
    for (int k = 0; k < 6; ++k) d->box[k] = whole[k];
  }
  // Unset counts fall back in turn: x to the cdfgrid option and then to 1, y and z to x. In two
  // dimensions an option of 33 on an empty grid gives 33 by 33 by 1.
  if (d->grid[0] == 0) d->grid[0] = pr.plt->opt.cdfgrid;
  if (d->grid[0] == 0) d->grid[0] = 1;
  if (d->grid[1] == 0) d->grid[1] = d->grid[0];
  if (three) {
    if (d->grid[2] == 0) d->grid[2] = d->grid[0];
  } else {
    d->box[2] = d->box[5] = 0;
    d->grid[2] = 1;
  }

  print_file_name(problem, p, ".cdf", 1, 2);
  const uint16_t id = netcdf_cdf_create(strings_text(p.export_name), 32768);
  if (id == 0) {
    std::string message = "Can't open CDF output file " + netcdf_cdf_create_error();
    pdedat_exec_err(problem, message.c_str());
  }
  // Stored before the first step that can reach cdf_fail, which closes the file through this
  // field.
  p.export_file = id;
  netcdf_cdf_def_attr_text(id, 0, "title", strings_text(pr.title));
  const uint8_t type = value_type(pr);
  std::set<std::string> taken;
  vectorn dims{};
  struct free_dims {
    vectorn& v;
    ~free_dims() { vectorn_free(v); }
  } hold_dims{dims};
  // The definition order is fixed: record variable, coordinates, expressions. exporter_cdf_export
  // computes variable ids from it and writes its data in the same order. The record dimension has
  // length 0 here, and it comes first in dims, as classic netCDF requires of the unlimited
  // dimension.
  if (const char* rec = record_name(pr)) {
    taken.insert(rec);
    uint16_t dim = netcdf_cdf_def_dim(id, rec, 0);
    netcdf_cdf_def_var(id, rec, type, dim);
    vectorn_one_more(dims, dim);
  }
  for (int k = 0; k < (three ? 3 : 2); ++k) {
    const char* name = exporter_coordinate_name(pr, k);
    // Reserving the coordinate names means that an expression whose text is just "x" is stored as
    // "x_2" beside a coordinate x.
    taken.insert(name);
    uint16_t dim = netcdf_cdf_def_dim(id, name, d->grid[k]);
    netcdf_cdf_def_var(id, name, type, dim);
    vectorn_one_more(dims, dim);
  }
  const int32_t ne = p.compiled.length;
  vectord_resize(p.cdf[0], ne, ne);
  vectord_resize(p.cdf[1], ne, ne);
  for (int32_t e = 1; e <= ne; ++e) {
    const char* text = e <= p.expr_texts.count ? strings_text(strlist_entry(p.expr_texts, e)) : "";
    const uint16_t v = netcdf_cdf_def_var(id, unique_name(text, taken).c_str(), type, dims);
    netcdf_cdf_def_attr_double(id, v, "valid_range", range_low, range_high);
    netcdf_cdf_def_attr_double(id, v, "missing_value", missing);
    // The running extremes start inverted, so the first value found replaces both.
    p.cdf[0](e) = 1e37;
    p.cdf[1](e) = -1e37;
  }
  if (!netcdf_cdf_enddef(id, 0)) cdf_fail(problem, p, "CDF Initialization Failure");

  vectord axis{};
  struct free_axis {
    vectord& v;
    ~free_axis() { vectord_free(v); }
  } hold_axis{axis};
  // The coordinates do not depend on the record, so they are written once, ahead of the first
  // record's data.
  for (int k = 0; k < (three ? 3 : 2); ++k) {
    const uint16_t n = d->grid[k];
    vectord_resize(axis, n, n);
    for (int32_t i = 1; i <= n; ++i) axis(i) = at(d->box[k], d->box[k + 3], n, i);
    fix_put(id, type, axis);
  }
}

void exporter_cdf_export(pde* problem, plot& p) {
  VEM_TRACE("exporter_cdf_export_0");
  pde& pr = *problem;
  const exporter_pad_line status(pr.win->pad, "Writing CDF File");
  meshes* mesh = pr.mesh;
  const bool located = mesh != nullptr && mesh->cells.count > 0;
  if (located) mfinder_build_finder(*mesh);
  // The count rises only after cdf_init returns, and the file id is read after that, since
  // cdf_init sets it.
  if (p.cdf_records == 0) cdf_init(problem, p);
  ++p.cdf_records;
  const uint16_t id = p.export_file;
  const uint8_t type = value_type(pr);
  const bool recorded = record_name(pr) != nullptr;
  if (recorded) {
    if (type == netcdf_double)
      netcdf_cdf_put(id, record_value(pr));
    else
      netcdf_cdf_put_single(id, static_cast<float>(record_value(pr)));
  }

  plot_domain& d = *exporter_domain_of(pr, p);
  const bool three = pr.dim == 3;
  // The outer axes of a column, and the axis along it.
  const int a = 0, b = three ? 1 : -1, c = three ? 2 : 1;
  // The last dimension of a netCDF variable varies fastest, so the values go out as columns along
  // y in two dimensions and along z in three. In two dimensions the j loop runs once.
  const uint16_t na = d.grid[a], nb = three ? d.grid[b] : 1, nc = d.grid[c];
  const int shifted = three ? b : a;  // the axis a missing column moves along
  vectord column{};
  struct free_column {
    vectord& v;
    ~free_column() { vectord_free(v); }
  } hold_column{column};
  vectord_resize(column, nc, nc);
  elements_context cell{};
  for (int32_t e = 1; e <= p.compiled.length; ++e) {
    const trees_vector& per = p.compiled[e];
    for (int32_t i = 1; i <= na; ++i) {
      for (int32_t j = 1; j <= nb; ++j) {
        double where[3] = {at(d.box[0], d.box[3], d.grid[0], i), 0, 0};
        if (three) where[1] = at(d.box[1], d.box[4], d.grid[1], j);
        const uint16_t ns = d.grid[shifted];
        const int32_t index = three ? j : i;
        const double middle = 0.5 * (d.box[shifted] + d.box[shifted + 3]);
        // Columns counted from 0 so that the first of three lies in the lower half.
        const double shift =
            (index - 1 < ns / 2 ? 0.1 : -0.1) * step_of(d.box[shifted], d.box[shifted + 3], ns);
        // A column that meets no cell at all is tried again a tenth of a grid step nearer the
        // middle. With 11 points from 0 to 1, column 1 tries x = 0, 0.01, 0.02 and so on, and
        // gives up before passing 0.5.
        for (;;) {
          bool any = false;
          for (int32_t k = 1; k <= nc; ++k) {
            treeval_point point{};
            point.cell = &cell;
            point.x = where[0];
            point.y = three ? where[1] : at(d.box[c], d.box[c + 3], nc, k);
            point.z = three ? at(d.box[c], d.box[c + 3], nc, k) : 0;
            point.t = pr.time;
            point.values = &pr.solution;
            double v = missing;
            if (located && mfinder_find_cell(point, mesh, 0.1) != 0) {
              const trees* t =
                  cell.region >= 1 && cell.region <= per.length ? per[cell.region] : nullptr;
              v = treeval_eval(problem, t, point);
              // Only points found in a cell count here, so the missing value never enters the
              // range. A NaN fails both comparisons and leaves the range alone.
              if (v < p.cdf[0](e)) p.cdf[0](e) = v;
              if (v > p.cdf[1](e)) p.cdf[1](e) = v;
              any = true;
            }
            column(k) = v;
          }
          if (any || shift == 0.0) break;
          const double next = where[shifted] + shift;
          if ((shift > 0 && next > middle) || (shift < 0 && next < middle)) break;
          where[shifted] = next;
        }
        // A shifted column is still stored at its nominal grid place; the coordinates written by
        // cdf_init do not change.
        fix_put(id, type, column);
      }
    }
  }
  netcdf_cdf_sync(id);
  netcdf_cdf_redefine(id);
  // The range of the values as stored: single floats round each value, and rounding keeps
  // the order, so the rounded extremes bound every stored value.
  const auto stored = [&](double v) {
    return value_type(pr) == netcdf_double ? v : static_cast<double>(static_cast<float>(v));
  };
  // The id skips the record variable, if there is one, and the coordinates: in a time-dependent
  // run in two dimensions, expression 1 is variable 4.
  for (int32_t e = 1; e <= p.compiled.length; ++e)
    netcdf_cdf_def_attr_double(id, static_cast<uint16_t>(e + (recorded ? 1 : 0) + (three ? 3 : 2)),
                               "valid_range", stored(p.cdf[0](e)), stored(p.cdf[1](e)));
  if (!netcdf_cdf_enddef(id, recorded ? p.cdf_records : 0))
    cdf_fail(problem, p, "CDF Header Error");
  if (!netcdf_cdf_publish(id)) cdf_fail(problem, p, "Can't write Export File");
}

void exporter_close_exports(pde* problem) {
  VEM_TRACE("exporter_close_exports_0");
  if (problem->plt == nullptr) return;
  // A failure does not stop the loop, so the remaining files are still closed; only the first
  // error is reported, at the end.
  std::string failed;
  for (int32_t k = 1; k <= problem->plt->plots.count; ++k) {
    plot& p = problem->plt->plots(k);
    if (p.kind != plot_cdf || p.export_file == 0) continue;
    netcdf_cdf_sync(p.export_file);
    std::string error = netcdf_cdf_error(p.export_file);
    if (!netcdf_cdf_close(p.export_file) && failed.empty()) failed = error;
    p.export_file = 0;
  }
  if (!failed.empty()) {
    std::string message = "Can't write Export File " + failed;
    pdedat_exec_err(problem, message.c_str());
  }
}
