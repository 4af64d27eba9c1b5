// plot: growth, release and sharing of the plot records, and the plot part of a problem.
#include "plots/plot.h"

#include <new>

#include "assembly/buildeq.h"
#include "mesh/mesher2.h"
#include "plots/plotbuild.h"
#include "problem/pdedat.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

namespace {

// A namespace-scope pointer starts as null, so it stays null until plot_set_tmesh_release runs;
// release of a plot domain tests it before the call.
plot_tmesh_release tmesh_release;

// Moves the records to a new block by assignment and frees the old block without running release,
// so whatever a record owns passes to its copy. Pointers and references into the old array are
// dead afterwards. A caller that shrinks the table must release the records past the new capacity
// first.
template <class R>
void resize(plot_records<R>& t, uint16_t count, uint16_t capacity) {
  R* data = nullptr;
  if (capacity > 0) vem_alloc(data, capacity);  // zero-filled
  for (uint16_t i = 0; i < t.count && i < capacity; ++i) data[i] = t.data[i];
  if (t.data != nullptr) vem_free(t.data);
  // The size is cast to signed so that shrinking lowers the counter: going from 32 to 16 records
  // adds -16 times the record size.
  vem_xmem += (static_cast<int64_t>(capacity) - t.capacity) * static_cast<int64_t>(sizeof(R));
  t.data = data;
  t.count = count;
  t.capacity = capacity;
}

// With count and capacity both 16, the table grows to 32 and 17 is returned. Growth moves the
// array, so take references to records after this call, not before. The slot handed out is zero
// because resize zero-fills and a dropped record is reset before its slot can be reused.
template <class R>
uint16_t one_more(plot_records<R>& t) {
  if (t.count == t.capacity) resize(t, t.count, static_cast<uint16_t>(t.capacity + 16));
  return ++t.count;
}

// Leaves the table as an empty one, so freeing it again releases nothing and subtracts zero from
// the byte counter.
template <class R, class Release>
void free_table(plot_records<R>& t, Release release) {
  for (uint16_t i = 1; i <= t.count; ++i) release(t(i));
  if (t.data != nullptr) vem_free(t.data);
  vem_xmem -= static_cast<int64_t>(t.capacity) * static_cast<int64_t>(sizeof(R));
  t.data = nullptr;
  t.count = t.capacity = 0;
}

void release(plot& r) {
  matrixn_free(r.mode_views);
  r.range_low = trees_free(r.range_low);
  r.range_high = trees_free(r.range_high);
  trees_free(r.exprs, true);
  trees_free(r.compiled, true);
  // The list holds pointers because an initializer list copies its elements, and the members
  // themselves must be freed.
  for (strings* s : {&r.title, &r.export_name, &r.file_name, &r.zoom_text}) strings_free(*s);
  strings_free(r.expr_texts, true);
  strings_free(r.format);
  vectorn_free(r.fits);
  strings_free(r.report_labels, true);
  trees_free(r.reports, true);
  trees_free(r.compiled_reports, true);
  vector2d_free(r.integrals, 1);
  // The kind selects which data containers are freed, so it must not change while the record holds
  // computed data. A kind that starts to store data needs a case here.
  switch (r.kind) {
    case plot_elevation:
    case plot_grid:
    case plot_vector: vector4d_free(r.data4, 1); break;
    case plot_contour:
    case plot_surface: vector3d_free(r.data3, 1); break;
    case plot_history:
      vector3d_free(r.data3, 1);
      point3d_free(r.history_points);
      vectorb_free(r.history_outside);
      break;
    case plot_cdf:
      for (vectord& v : r.cdf) vectord_free(v);
      break;
    default: break;
  }
}

void release(plot_domain& r) {
  for (strings& s : r.axis_labels) strings_free(s);
  for (vector2t& m : r.marks) vector2t_free(m, 1);
  // Only the builder makes plot meshes, and it installs the release when it registers.
  if (r.tmeshes.data != nullptr && tmesh_release != nullptr) tmesh_release(r.tmeshes);
  r.tmeshes = plot_tmeshes{};
  vectorb_free(r.bytes);
}

void release(plot_time& r) {
  vectorn_free(r.plots);
  vectord_free(r.times);
}

// Exact comparison without a tolerance: values that differ in the last bit are unequal, and a NaN
// equals nothing, itself included.
bool same(const double* a, const double* b, int n) {
  for (int i = 0; i < n; ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

// Compares what selects the plotted set. The box, the line's ends and the plane count only when
// their flag is set; the flags are compared first, so testing a's flag covers b as well. A new
// field that changes the plotted set must be added here, or differing plots will share a domain.
bool equal(const plot_domain& a, const plot_domain& b) {
  if (a.grid[0] != b.grid[0] || a.grid[1] != b.grid[1] || a.grid[2] != b.grid[2] ||
      a.boundary != b.boundary || a.region != b.region || a.surface != b.surface)
    return false;
  if (a.surface_flag != b.surface_flag) return false;
  if (a.zoomed != b.zoomed || (a.zoomed != 0 && !same(a.box, b.box, 6))) return false;
  if (a.vector != b.vector) return false;
  if (a.line != b.line) return false;
  if (a.line != 0 && !(same(a.path.from, b.path.from, 3) && same(a.path.to, b.path.to, 3)))
    return false;
  if (a.cut != b.cut || (a.cut != 0 && !same(a.cutplane.plane, b.cutplane.plane, 4))) return false;
  return true;
}

}  // namespace

void plot_resize(plot_table& t, uint16_t count, uint16_t capacity) {
  VEM_TRACE("plot_resize_0");
  resize(t, count, capacity);
}
void plot_resize(plot_domain_table& t, uint16_t count, uint16_t capacity) {
  VEM_TRACE("plot_resize_1");
  resize(t, count, capacity);
}
void plot_resize(plot_time_table& t, uint16_t count, uint16_t capacity) {
  VEM_TRACE("plot_resize_2");
  resize(t, count, capacity);
}

uint16_t plot_one_more(plot_table& t) {
  VEM_TRACE("plot_one_more_0");
  return one_more(t);
}
uint16_t plot_one_more(plot_domain_table& t) {
  VEM_TRACE("plot_one_more_1");
  return one_more(t);
}

void plot_free(plot_table& t) {
  VEM_TRACE("plot_free_0");
  free_table(t, [](plot& r) { release(r); });
}
void plot_free(plot_domain_table& t) {
  VEM_TRACE("plot_free_1");
  free_table(t, [](plot_domain& r) { release(r); });
}
void plot_free(plot_time_table& t) {
  VEM_TRACE("plot_free_2");
  free_table(t, [](plot_time& r) { release(r); });
}

uint16_t plot_assign_plot_mesh(plot_domain_table& t) {
  VEM_TRACE("plot_assign_plot_mesh_0");
  const uint16_t last = t.count;
  // Call this once the last record is filled in, and use the returned index from then on. With
  // four records where the fourth equals the second, the fourth is released, the count becomes 3
  // and 2 is returned. An empty table returns 0.
  for (uint16_t i = 1; i < last; ++i) {
    if (equal(t(i), t(last))) {
      release(t(last));
      // Zeroed because plot_one_more hands out this slot again without clearing it.
      t(last) = plot_domain{};
      --t.count;
      return i;
    }
  }
  return last;
}

void plot_fixcolors(gfx1d& frame, uint8_t mode, uint16_t cycle, uint8_t thermal) {
  VEM_TRACE("plot_fixcolors_0");
  // Curve, spare 2, axis, label, background, ramp count, ramp base: default palette
  // indices of the named colours (3 black, 0 white, 11 the first colour of the ramp).
  static const uint8_t by_mode[3][7] = {
      {3, 5, 37, 3, 0, 32, 11}, {3, 5, 5, 3, 0, 5, 3}, {3, 3, 3, 3, 0, 1, 3}};
  // Also keeps the index inside the three rows of the table.
  if (mode < 3) {
    const uint8_t* c = by_mode[mode];
    const uint8_t all[9] = {frame.spare1, c[0], c[1], c[2], c[3], c[4], c[5], c[6], 0};
    gfx1d_set_frame_colors(frame, all);
  }
  // Only the low byte survives: a cycle of 300 gives a limit of 44.
  frame.ramplimit = static_cast<uint8_t>(cycle & 0xff);
  frame.reversed = thermal;
}

void plot_set_tmesh_release(plot_tmesh_release release) { tmesh_release = release; }
plot_tmesh_release plot_get_tmesh_release() { return tmesh_release; }

plotdat* plotdat_new() {
  VEM_TRACE("plotdat_new_0");
  plotdat* part = nullptr;
  vem_alloc(part, 1);
  vem_xmem += static_cast<int64_t>(sizeof(plotdat));
  return part;
}

void plotdat_clear(plotdat& part) {
  VEM_TRACE("plotdat_clear_0");
  plot_free(part.plots);
  plot_free(part.domains);
  plot_free(part.times);
  for (vectorn* v : {&part.monitors, &part.list, &part.exports, &part.histories}) vectorn_free(*v);
  vectord_free(part.abscissa);
  // Must come before the reset below, which wipes the state that tells whether the file is open
  // for writing.
  if (part.plotfile.state == filio_putting) filio_close_put(&part.plotfile);
  strings_free(part.plotfile.name);  // the file record keeps its name after the close
  part = plotdat{};
}

void plotdat_free(plotdat*& part) {
  VEM_TRACE("plotdat_free_0");
  if (part == nullptr) return;
  plotdat_clear(*part);
  vem_free(part);
  vem_xmem -= static_cast<int64_t>(sizeof(plotdat));
}

int plot_register() {
  VEM_TRACE("plot");
  buildeq_set_plot_builder(buildeq_build_plots);
  return 0;
}

// The points of every history plot, each at the plot's first expression, for the mesher's
// check that they lie in the domain.
static void history_points(pde* problem, std::vector<mesher2_history_point>& out) {
  if (problem->plt == nullptr) return;
  const plotdat& d = *problem->plt;
  for (int32_t i = 1; i <= d.histories.length; ++i) {
    // The histories list holds 1-based plot table indices, not records.
    const plot& h = d.plots(d.histories(i));
    const textloc where =
        h.exprs.length >= 1 && h.exprs[1] != nullptr ? h.exprs[1]->loc : textloc{};
    for (int32_t k = 1; k <= h.history_points.count; ++k) {
      const point3d& q = h.history_points(k);
      out.push_back({q.x, q.y, q.z, where});
    }
  }
}

int plot_register_part() {
  VEM_TRACE("plot_register_part_0");
  mesher2_set_history_source(history_points);
  pdedat_set_part(pdedat_part::plots, {[](pde* p) {
                                         // An existing part is kept, so running this twice neither
                                         // leaks nor replaces it.
                                         if (p->plt == nullptr) p->plt = plotdat_new();
                                       },
                                       [](pde* p) {
                                         if (p->plt != nullptr) plotdat_clear(*p->plt);
                                       },
                                       [](pde* p) { plotdat_free(p->plt); }});
  return 0;
}
