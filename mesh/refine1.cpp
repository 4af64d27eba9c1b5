// refine1: split histories, list rotation, and the line-mesh operations.
#include "mesh/refine1.h"

#include "runtime/vem.h"

int refine1_register() {
  VEM_TRACE("refine1_register_0");
  return 0;
}

void refine1_log_split(meshes& mesh, int32_t cell, uint8_t high, uint8_t low) {
  VEM_TRACE("refine1_log_split_0");
  VEM_ASSERT(high < 16 && low < 16, "split history field above 15");
  // Fields 4 and 3 are stored as 67; refine1_high gets 4 back as 67 >> 4 and refine1_low gets 3 as
  // 67 & 15.
  vectorb_one_more(mesh.cells(cell).split, static_cast<uint8_t>(high * 16 + low));
}

void refine1_rotate(vectorl& list) {
  VEM_TRACE("refine1_rotate_0");
  const int32_t n = list.length;
  if (n < 2) return;
  const int32_t first = list(1);
  // The shift overwrites entry 1 first, hence the saved copy: 7, 9, 4 becomes 9, 4, 7.
  for (int32_t i = 1; i < n; ++i) list(i) = list(i + 1);
  list(n) = first;
}

void refine1_subdivide1(meshes& /*mesh*/, int32_t /*cell*/, uint8_t /*basis*/, vectorvd& /*values*/,
                        uint8_t /*log*/) {
  VEM_TRACE("refine1_subdivide1_0");
}

uint16_t refine1_mergecell1(meshes& /*mesh*/, int32_t /*cell*/, uint8_t /*basis*/,
                            double /*merge_threshold*/) {
  VEM_TRACE("refine1_mergecell1_0");
  return 0;
}

// Works in two passes: the cells are first deleted from the list of every node involved, then the
// live ones are entered again, so that no list holds one of them twice. The first pass still reads
// the node lists of dead cells, so callers clear alive before this call and delete the cells after
// it.
void refine1_relink(meshes& mesh, int count, const int32_t* cells, int ncells,
                    const int32_t* old_nodes, int nold) {
  VEM_TRACE("refine1_relink_0");
  auto each_node = [&](auto&& visit) {
    for (int i = 0; i < nold; ++i)
      if (old_nodes[i] > 0) visit(old_nodes[i]);
    for (int j = 0; j < ncells; ++j)
      if (cells[j] > 0)
        for (int k = 1; k <= count; ++k) visit(mesh.cells(cells[j]).nodes(k));
  };
  // A node shared by several cells is visited more than once; the later visits find these cells
  // already gone.
  each_node([&](int32_t node) {
    vectorl& list = mesh.nodes(node).nodecells;
    for (int j = 0; j < ncells; ++j)
      if (cells[j] > 0) vectorl_delete(list, cells[j]);
  });
  for (int j = 0; j < ncells; ++j) {
    if (cells[j] <= 0 || !mesh.cells(cells[j]).alive) continue;
    for (int k = 1; k <= count; ++k)
      meshes_new_nodecell(mesh, mesh.cells(cells[j]).nodes(k), cells[j]);
  }
}
