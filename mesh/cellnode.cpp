// cellnode: growing and freeing the cell and node tables, interpolation in one cell.
#include "mesh/cellnode.h"

#include "runtime/vem.h"
#include "runtime/vem_alloc.h"
#include "symbolic/treeval.h"

// Manages the storage of the cell and node tables and evaluates nodal fields inside one cell. The
// overloads for cells and nodes share one growing routine, and records own lists that must be
// freed before their block. Interpolation first gathers the field's values at the cell's nodes
// into a stack buffer, then leaves the evaluation to the elements code.
int cellnode_register() {
  VEM_TRACE("cellnode");
  return 0;
}

namespace {

// Every record moves, the ones past the count too: they keep their lists for reuse.
template <class R>
void grow(cellnode_table<R>& t, int32_t count, int32_t capacity) {
  // A smaller request leaves the block alone: capacity 100 asked for 80 stays 100, and only the
  // count changes. Growing may move the records, so references into the table do not survive it.
  if (capacity > t.capacity) {
    vem_block_grow(t.data, t.capacity, capacity, t.capacity);
    t.capacity = capacity;
  }
  t.count = count;
}

// Nodal values of the cell's first n nodes.
inline void gather(double* u, int n, const elements_context& cell, const vectord& field) {
  for (int i = 0; i < n; ++i) {
    int32_t node = cell.nodes[i];
    VEM_ASSERT(node >= 1 && node <= field.length, "a cell's node lies within the field");
    u[i] = field(node);
  }
}

// An unknown basis yields 0, so the table is not indexed and gather reads no node.
inline int functions_of(basisfun_code basis) {
  return basisfun_known(basis) ? basisfun_functions[basisfun_index(basis)] : 0;
}

}  // namespace

void cellnode_resize(cellnode_cells& t, int32_t count, int32_t capacity) {
  VEM_TRACE("cellnode_resize_0");
  grow(t, count, capacity);
}

void cellnode_resize(cellnode_nodes& t, int32_t count, int32_t capacity) {
  VEM_TRACE("cellnode_resize_1");
  grow(t, count, capacity);
}

void cellnode_move(cellnode_cells& t) {
  VEM_TRACE("cellnode_move_0");
  // Called directly because grow does nothing when the capacity is unchanged.
  if (t.capacity > 0) vem_block_grow(t.data, t.capacity, t.capacity, t.capacity);
}

void cellnode_move(cellnode_nodes& t) {
  VEM_TRACE("cellnode_move_1");
  if (t.capacity > 0) vem_block_grow(t.data, t.capacity, t.capacity, t.capacity);
}

void cellnode_free(cellnode_cells& t) {
  VEM_TRACE("cellnode_free_0");
  // Runs to the capacity, not the count, since records past the count may still own lists.
  for (int32_t k = 1; k <= t.capacity; ++k) {
    vectorb_free(t(k).split);
    vectorl_free(t(k).nodes);
  }
  vem_block_drop(t.data, t.capacity);
  t.count = t.capacity = 0;
}

void cellnode_free(cellnode_nodes& t) {
  VEM_TRACE("cellnode_free_1");
  for (int32_t k = 1; k <= t.capacity; ++k) vectorl_free(t(k).nodecells);
  vem_block_drop(t.data, t.capacity);
  t.count = t.capacity = 0;
}

double cellnode_interpu(basisfun_code basis, const double* local, elements_context& cell,
                        const vectord& field) {
  double u[basisfun_max_functions];
  gather(u, functions_of(basis), cell, field);
  return elements_interpu(basis, local, cell.work, u);
}

double cellnode_interpu(basisfun_code basis, const treeval_point& point, const vectord& field) {
  return cellnode_interpu(basis, point.local, *point.cell, field);
}

double cellnode_interpu_sel(basisfun_code basis, const uint8_t* selector,
                            const treeval_point& point, const vectord& field) {
  // All nodal values of the basis are gathered, whatever the selector picks.
  double u[basisfun_max_functions];
  gather(u, functions_of(basis), *point.cell, field);
  return elements_interpu_sel(basis, selector, point.local, point.cell->work, u);
}
