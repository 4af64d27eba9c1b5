// The midside nodes of six- and nine-node triangles.
#include <algorithm>

#include "domain/domain.h"
#include "graphics/display.h"
#include "graphics/windat.h"
#include "mesh/mesh2.h"
#include "mesh/mesher2.h"
#include "problem/pdedat.h"
#include "runtime/vem.h"

namespace {

// The side ends, by side: side s runs from corner a(s) to corner b(s).
constexpr int side_from[4] = {0, 2, 3, 1};
constexpr int side_to[4] = {0, 3, 1, 2};

// Removes its status line on every way out, errors included.
struct status_line {
  display* pad;
  uint16_t line;
  ~status_line() {
    if (pad != nullptr) display_unreport(*pad, line);
  }
};

}  // namespace

void mesher2_midsides(pde* problem, meshes& mesh, basisfun_code basis) {
  VEM_TRACE("mesher2_midsides_0");
  status_line status{problem != nullptr ? &problem->win->pad : nullptr, 0};
  if (status.pad != nullptr) status.line = display_report(*status.pad, 0, "MIDSIDES");
  mesh.basis = basis;
  int per_side = 0;
  double fraction[2] = {0, 0};
  if (basis == basisfun_code::tri6) {
    per_side = 1;
    fraction[0] = 0.5;
  } else if (basis == basisfun_code::tri9) {
    per_side = 2;
    fraction[0] = 1.0 / 3.0;
    fraction[1] = 2.0 / 3.0;
  } else {
    pdedat_exec_err(problem, "ILLEGAL ORDER");
  }
  const domain* d = mesh.dom;
  const int32_t slots = basisfun_functions[basisfun_index(basis)];
  for (int32_t c = 1; c <= mesh.cells.count; ++c) {
    // A stop leaves the mesh unfinished: the pipeline gives it up.
    if ((c & 4095) == 0 && problem != nullptr && display_checkkey(problem->win->pad)) return;
    // The front makes three-node cells: each becomes a cell of the new basis with room for
    // its midside nodes.
    meshes_cell& cell = mesh.cells(c);
    if (cell.nodes.length < slots)
      vectorl_resize(cell.nodes, slots, std::max(cell.nodes.capacity, slots));
    cell.basis = basis;
    mesh2_fix_bdid2(mesh, c);
    for (int s = 1; s <= 3; ++s) {
      const int32_t nb = mesh.cells(c).nabor[s - 1];
      if (nb > 0 && nb < c) {
        // The neighbour runs the shared side the other way: its last node is our first.
        const meshes_cell& other = mesh.cells(nb);
        for (int j = 1; j <= 3; ++j) {
          if (other.nabor[j - 1] != c) continue;
          for (int m = 1; m <= per_side; ++m)
            mesh.cells(c).nodes(3 * m + s) = other.nodes(3 * (per_side - m + 1) + j);
        }
        continue;
      }
      const int32_t a = mesh.cells(c).nodes(side_from[s]), b = mesh.cells(c).nodes(side_to[s]);
      int32_t prev = a;
      for (int m = 1; m <= per_side; ++m) {
        const double t = fraction[m - 1];
        // The table may move when it grows: read the ends again after each new node.
        const meshes_node& na = mesh.nodes(a);
        const meshes_node& nbn = mesh.nodes(b);
        const double x = (1 - t) * na.x + t * nbn.x, y = (1 - t) * na.y + t * nbn.y;
        const float value = static_cast<float>((1 - t) * double(na.value) + t * double(nbn.value));
        const bool both_on_boundary = na.kind != 0 && nbn.kind != 0;
        const int32_t node = meshes_new_node(mesh, x, y, mesh.cells(c).region);
        mesh.nodes(node).value = value;
        mesh.cells(c).nodes(3 * m + s) = node;
        meshes_new_nodecell2(mesh, node, c, nb);
        if (both_on_boundary) {
          const uint16_t e = meshes_common_edge(mesh, a, b);
          if (e != 0) {
            meshes_node& added = mesh.nodes(node);
            added.kind = meshes_edge;
            added.number = e;
            if (!meshes_insert_bnode(mesh, e, prev, b, node))
              vem_fatal_text("Bad Boundary Node Insert");
            if (d != nullptr && e <= d->edges.count && d->edges(e).shape != edges_line &&
                mesh.flags[mesh2_curved_take_basis] != 0) {
              pointd p{added.x, added.y};
              edges_push_to_bdry(d->edges(e), p);
              mesh.nodes(node).x = p.x;
              mesh.nodes(node).y = p.y;
            }
          }
        }
        prev = node;
      }
    }
  }
}
