// exporter: the finite element mesh with node values, as TECPLOT point zones and as
// transfer files. Both walk the mesh region by region; nodes are numbered per region in
// the order the region's cells first name them, so a node shared by two regions is
// written in both.
#include <cstring>
#include <string>
#include <vector>

#include "assembly/buildeq.h"
#include "fem/basisfun.h"
#include "fem/elements.h"
#include "graphics/display.h"
#include "graphics/windat.h"
#include "mesh/meshes.h"
#include "plots/exporter.h"
#include "runtime/vem.h"
#include "symbolic/treeval.h"

namespace {

// Linear pieces of a cell by node position: count pieces of width corners each.
struct corner_table {
  int count;
  int width;
  const uint8_t* corners;
};

constexpr uint8_t tri3_corners[] = {1, 2, 3};
constexpr uint8_t tri6_corners[] = {1, 6, 5, 2, 4, 6, 3, 5, 4, 4, 5, 6};
// Three corner triangles and the middle hexagon 6 9 4 7 5 8 in four.
constexpr uint8_t tri9_corners[] = {1, 6, 8, 2, 4, 9, 3, 5, 7, 6, 9, 4, 4, 7, 5, 5, 8, 6, 6, 4, 5};
// Three corner triangles and the hexagon fanned around the centre node 10.
constexpr uint8_t tri10_corners[] = {1,  6, 8, 2,  4, 9, 3,  5, 7, 8,  6, 10, 6, 9,
                                     10, 9, 4, 10, 4, 7, 10, 7, 5, 10, 5, 8,  10};
constexpr uint8_t tet4_corners[] = {1, 2, 3, 4};
constexpr uint8_t tet10_corners[] = {1, 7, 6, 8,  2, 5, 7,  9, 3, 6, 5, 10, 8, 9, 10, 4,
                                     7, 5, 6, 10, 6, 7, 10, 8, 8, 9, 7, 10, 7, 5, 10, 9};

corner_table corners_of(basisfun_code code) {
  switch (code) {
    case basisfun_code::tri3: return {1, 3, tri3_corners};
    case basisfun_code::tri6: return {4, 3, tri6_corners};
    case basisfun_code::tri9: return {7, 3, tri9_corners};
    case basisfun_code::tri10: return {9, 3, tri10_corners};
    case basisfun_code::tet4: return {1, 4, tet4_corners};
    case basisfun_code::tet10: return {8, 4, tet10_corners};
    default: return {0, 0, nullptr};
  }
}

int dof_of(basisfun_code code) { return basisfun_functions[basisfun_index(code)]; }

// A text for inside double quotes: a '"' would end it early, so it becomes "'".
std::string quoted(const char* text) {
  std::string s = text;
  for (char& c : s)
    if (c == '"') c = '\'';
  return s;
}

const char* expression_text(const plot& p, int32_t e) {
  return e <= p.expr_texts.count ? strings_text(strlist_entry(p.expr_texts, e)) : "";
}

// The region walk shared by both files. map holds each node's region-local number (0 while
// it is not yet numbered).
class region_walk {
 public:
  region_walk(pde& pr, plot& p) : pr_(pr), p_(p), mesh_(*pr.mesh) {
    map_.assign(static_cast<size_t>(mesh_.nodes.count) + 1, 0);
  }
  bool in(int32_t c, uint16_t r) const {
    const meshes_cell& cell = mesh_.cells(c);
    return cell.alive != 0 && cell.region == r;
  }
  // The first pass: the region's node count; cells counts its cells, pieces their
  // linear pieces.
  int32_t count(uint16_t r, int32_t& cells, int32_t& pieces) {
    clear();
    cells = pieces = 0;
    for (int32_t c = 1; c <= mesh_.cells.count; ++c) {
      if (!in(c, r)) continue;
      const meshes_cell& cell = mesh_.cells(c);
      for (int k = 1; k <= dof_of(cell.basis); ++k) number(cell.nodes(k));
      ++cells;
      pieces += corners_of(cell.basis).count;
    }
    return numbered_;
  }
  // The second pass: each new node of the region's cells in turn, located in its cell and
  // handed to line with its coordinates and the expressions' values.
  template <class Line>
  void nodes(uint16_t r, Line line) {
    clear();
    std::vector<double> values(static_cast<size_t>(p_.compiled.length));
    for (int32_t c = 1; c <= mesh_.cells.count; ++c) {
      if (!in(c, r)) continue;
      const meshes_cell& cell = mesh_.cells(c);
      meshes_localize(mesh_, c, context_, 0);
      for (int k = 1; k <= dof_of(cell.basis); ++k) {
        const int32_t n = cell.nodes(k);
        if (map_[static_cast<size_t>(n)] != 0) continue;
        number(n);
        const meshes_node& node = mesh_.nodes(n);
        const double xyz[3] = {node.x, node.y, node.z};
        treeval_point point{};
        point.cell = &context_;
        point.x = node.x;
        point.y = node.y;
        point.z = node.z;
        point.t = pr_.time;
        point.values = &pr_.solution;
        elements_get_lcoords(point.local, xyz, context_.work, 0.5);
        for (int32_t e = 1; e <= p_.compiled.length; ++e) {
          const trees_vector& per = p_.compiled[e];
          const trees* t = r <= per.length ? per[r] : nullptr;
          values[static_cast<size_t>(e - 1)] = treeval_eval(&pr_, t, point);
        }
        line(xyz, values);
      }
    }
  }
  int32_t local(int32_t node) const { return map_[static_cast<size_t>(node)]; }
  // Every region of the domain, the layer regions of an extrusion included.
  uint16_t regions() const { return buildeq_region_count(&pr_); }

 private:
  void clear() {
    std::fill(map_.begin(), map_.end(), 0);
    numbered_ = 0;
  }
  void number(int32_t n) {
    if (map_[static_cast<size_t>(n)] == 0) map_[static_cast<size_t>(n)] = ++numbered_;
  }
  pde& pr_;
  plot& p_;
  meshes& mesh_;
  std::vector<int32_t> map_;
  int32_t numbered_ = 0;
  elements_context context_{};
};

}  // namespace

void exporter_tecp_export(pde* problem, plot& p) {
  VEM_TRACE("exporter_tecp_export_0");
  pde& pr = *problem;
  const exporter_pad_line status(pr.win->pad, "Writing TECPLOT File");
  const bool merge = (p.flags & plot_flag_merge) != 0;
  print_file_name(problem, p, ".dat", merge ? 1 : 0, 2);
  meshes* mesh = pr.mesh;
  const basisfun_code basis = mesh != nullptr ? mesh->basis : basisfun_code::no_basis;
  if (corners_of(basis).count == 0) pdedat_exec_err(problem, "Can't Linearize Basis");

  exporter_file f;
  const bool append = p.export_writes != 0 && merge;
  if (!exporter_open_file(f, strings_text(p.export_name), append)) {
    std::string message = "Can't Open TECPLOT Output File " + f.error;
    pdedat_exec_err(problem, message.c_str());
  }
  if (!append) {
    exporter_printf(f, "TITLE=\"%s\"\n", quoted(strings_text(pr.title)).c_str());
    exporter_printf(f, "VARIABLES=\"%s\"", quoted(exporter_coordinate_name(pr, 0)).c_str());
    for (int k = 1; k < pr.dim; ++k)
      exporter_printf(f, ",\"%s\"", quoted(exporter_coordinate_name(pr, k)).c_str());
    for (int32_t e = 1; e <= p.compiled.length; ++e)
      exporter_printf(f, ",\"%s\"", quoted(expression_text(p, e)).c_str());
    exporter_printf(f, "\n");
  }
  ++p.export_writes;

  region_walk walk(pr, p);
  for (uint16_t r = 1; r <= walk.regions(); ++r) {
    int32_t cells = 0, pieces = 0;
    const int32_t n = walk.count(r, cells, pieces);
    exporter_printf(f, "ZONE N=%d E=%d ET=%s", n, pieces,
                    pr.dim == 2 ? "TRIANGLE " : "TETRAHEDRON ");
    exporter_printf(f, "F=FEPOINT T=\"MATERIAL %d ", r);
    if (pr.timedep != 0) exporter_printf(f, "TIME=%g", pr.time);
    exporter_printf(f, "\"\n");
    walk.nodes(r, [&](const double* xyz, const std::vector<double>& values) {
      for (int k = 0; k < pr.dim; ++k) exporter_printf(f, "%g ", xyz[k]);
      for (double v : values) exporter_printf(f, "%g ", v);
      exporter_printf(f, "\n");
    });
    for (int32_t c = 1; c <= mesh->cells.count; ++c) {
      if (!walk.in(c, r)) continue;
      const meshes_cell& cell = mesh->cells(c);
      const corner_table t = corners_of(cell.basis);
      for (int s = 0; s < t.count; ++s) {
        for (int k = 0; k < t.width; ++k)
          exporter_printf(f, " %d", walk.local(cell.nodes(t.corners[s * t.width + k])));
        exporter_printf(f, "\n");
      }
    }
  }
  exporter_close(problem, f);
}

void exporter_transfer_export(pde* problem, plot& p) {
  VEM_TRACE("exporter_transfer_export_0");
  pde& pr = *problem;
  const exporter_pad_line status(pr.win->pad, "Writing TRANSFER File");
  print_file_name(problem, p, ".dat", 1, 2);
  meshes* mesh = pr.mesh;
  exporter_file f;
  if (mesh == nullptr || !exporter_open_file(f, strings_text(p.export_name), false)) {
    std::string message = "Can't Open TRANSFER Output File " +
                          (f.error.empty() ? std::string(strings_text(p.export_name)) : f.error);
    pdedat_exec_err(problem, message.c_str());
  }
  exporter_print_header(problem, f, p);
  exporter_printf(f, "Quorvex Transfer File\n");
  exporter_printf(f, "%s\n", strings_text(pr.title));
  ++p.export_writes;
  exporter_printf(f, " %d DIMENSIONS\n", pr.dim);
  for (int k = 0; k < pr.dim; ++k) exporter_printf(f, "%s\n", exporter_coordinate_name(pr, k));
  exporter_printf(f, " %d BASIS\n", static_cast<int>(mesh->basis));
  exporter_printf(f, " %d DOF\n", dof_of(mesh->basis));
  exporter_printf(f, " %d VARIABLES\n", p.compiled.length);
  for (int32_t e = 1; e <= p.compiled.length; ++e)
    exporter_printf(f, "%s\n", expression_text(p, e));

  region_walk walk(pr, p);
  strings text{};
  struct free_text {
    strings& s;
    ~free_text() { strings_free(s); }
  } hold_text{text};
  auto real = [&](double v) {
    strings_formatreal(text, v, 12, true, false);
    exporter_printf(f, "%s ", strings_text(text));
  };
  for (uint16_t r = 1; r <= walk.regions(); ++r) {
    int32_t cells = 0, pieces = 0;
    const int32_t n = walk.count(r, cells, pieces);
    // A block without nodes ends the file, so a region without cells (an excluded region,
    // a void layer) is left out.
    if (n == 0) continue;
    exporter_printf(f, " %d NODES\n", n);
    walk.nodes(r, [&](const double* xyz, const std::vector<double>& values) {
      for (int k = 0; k < pr.dim; ++k) real(xyz[k]);
      for (double v : values) real(v);
      exporter_printf(f, "\n");
    });
    exporter_printf(f, " %d CELLS\n", cells);
    for (int32_t c = 1; c <= mesh->cells.count; ++c) {
      if (!walk.in(c, r)) continue;
      const meshes_cell& cell = mesh->cells(c);
      exporter_printf(f, " %d", static_cast<int>(cell.basis));
      for (int k = 1; k <= dof_of(cell.basis); ++k)
        exporter_printf(f, " %d", walk.local(cell.nodes(k)));
      exporter_printf(f, "\n");
    }
  }
  exporter_printf(f, " 0 NODES\n");
  exporter_close(problem, f);
}
