// exporter: the printed values along an elevation line.
#include <cstdio>

#include "graphics/windat.h"
#include "plots/exporter.h"
#include "plots/pgrid1.h"
#include "plots/trimesh.h"
#include "runtime/vem.h"

// Merges whole runs of points, not single points: the mesh whose next used point has the smallest
// x gives its points up to and including one tagged 3. If mesh 1 has runs 0 to 1 and 2 to 3 and
// mesh 2 has 1 to 2, the result is 0 to 1, 1 to 2, 2 to 3. Each key stays parallel to its
// distance.
void merge_lineout(vectord& distances, std::vector<int64_t>& keys, const plot_tmeshes& list) {
  VEM_TRACE("merge_lineout");
  distances.length = 0;
  keys.clear();
  std::vector<int32_t> next(static_cast<size_t>(list.count), 1);
  auto skip_unused = [&](int32_t m) {
    const tmesh& t = *list.data[m - 1];
    int32_t& k = next[static_cast<size_t>(m - 1)];
    while (k <= t.points.count && k <= t.node_tags.length && t.node_tags(k) == 0) ++k;
  };
  for (;;) {
    int32_t best = 0;
    double at = 0;
    for (int32_t m = 1; m <= list.count; ++m) {
      skip_unused(m);
      const tmesh& t = *list.data[m - 1];
      const int32_t k = next[static_cast<size_t>(m - 1)];
      if (k > t.points.count) continue;
      // The strict comparison leaves a tie with the mesh that comes first in the list.
      if (best == 0 || t.points(k).x < at) best = m, at = t.points(k).x;
    }
    if (best == 0) return;
    const tmesh& t = *list.data[best - 1];
    // A reference, so the position survives for the next round. It stands on a used point after
    // skip_unused, so each round takes at least one point and the outer loop ends.
    int32_t& k = next[static_cast<size_t>(best - 1)];
    for (; k <= t.points.count; ++k) {
      const uint8_t tag = k <= t.node_tags.length ? t.node_tags(k) : 1;
      if (tag == 0) continue;
      vectord_one_more(distances, t.points(k).x);
      // Widened before the multiplication, so that the packed key is not computed in 32 bits.
      keys.push_back(static_cast<int64_t>(best) * trimesh_pack + k);
      if (tag == 3) {
        ++k;
        break;
      }
    }
  }
}

void exporter_print_lineout(pde* problem, plot& p, const vector3d& values, const vectord& integrals,
                            uint8_t form) {
  VEM_TRACE("exporter_print_lineout_0");
  pde& pr = *problem;
  plot_domain* d = exporter_domain_of(pr, p);
  if (d == nullptr) return;
  exporter_pad_line pad(pr.win->pad, "Writing File");
  exporter_file f;
  exporter_get_print_file(problem, p, form, f);
  exporter_print_header(problem, f, p);
  vectord distances{};
  vem_scope<vectord, vectord_free> free_distances(distances);
  std::vector<int64_t> keys;
  merge_lineout(distances, keys, d->tmeshes);
  const int32_t n = distances.length;
  const int32_t ne = values.length;
  // The key leads back to the mesh and the node in it, h.cell being the node number here. A value
  // list too short for either yields 0.
  auto value = [&](int32_t e, int64_t key) {
    const trimesh_hit h = trimesh_found(key);
    const vector2d& per_mesh = values(e);
    if (h.mesh > per_mesh.length || h.cell > per_mesh(h.mesh).length) return 0.0;
    return per_mesh(h.mesh)(h.cell);
  };
  // A format gives one record per point with all expressions side by side; without one, the
  // distances come first and then a block for each expression.
  if ((p.flags & plot_flag_format) != 0) {
    vectord row{};
    vem_scope<vectord, vectord_free> free_row(row);
    vectord_resize(row, ne, ne);
    for (int32_t i = 1; i <= n; ++i) {
      const int64_t key = keys[static_cast<size_t>(i - 1)];
      const trimesh_hit h = trimesh_found(key);
      const point3d at = pgrid1_node_point(*d, trimesh_at(d->tmeshes, h.mesh), h.cell);
      for (int32_t e = 1; e <= ne; ++e) row(e) = value(e, key);
      exporter_print_point(problem, f, pointd{at.x, at.y}, at, distances(i), pr.time, row, p.format,
                           p.format_pos, 0);
    }
  } else {
    const char* label = strings_text(d->axis_labels[0]);
    exporter_printf(f, "\n %s  %d\n", label[0] != '\0' ? label : "DISTANCE", n);
    exporter_print_values(f, distances.data, n);
    std::vector<double> v(static_cast<size_t>(n));
    for (int32_t e = 1; e <= ne; ++e) {
      const char* text =
          e <= p.expr_texts.count ? strings_text(strlist_entry(p.expr_texts, e)) : "";
      exporter_printf(f, "\n DATA { %s }\n", text);
      // An expression for which no integral was passed is reported with 0.
      if ((p.flags & plot_flag_integrate) != 0)
        exporter_printf(f, "{ Integral=%14.10e }\n", e <= integrals.length ? integrals(e) : 0.0);
      for (int32_t i = 1; i <= n; ++i)
        v[static_cast<size_t>(i - 1)] = value(e, keys[static_cast<size_t>(i - 1)]);
      exporter_print_values(f, v.data(), n);
    }
  }
  exporter_close(problem, f);
}
