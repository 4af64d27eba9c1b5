// xferdat: the transfer-data list of a problem.
#include "symbolic/xferdat.h"

#include "runtime/vem.h"
#include "runtime/vem_alloc.h"
#include "symbolic/deflist.h"

// Sizes and empties a problem's list of imported solutions, releasing what each dropped entry
// holds; meshes go through one function pointer shared by all lists, so it must be set before
// entries are dropped.
static xferdat_mesh_free mesh_free = nullptr;

void xferdat_set_mesh_free(xferdat_mesh_free free) { mesh_free = free; }
xferdat_mesh_free xferdat_get_mesh_free() { return mesh_free; }

static void free_entry(xferdat_entry& e) {
  strings_free(e.file);
  // With no function set the mesh is not freed, yet the entry still forgets it.
  if (e.mesh != nullptr && mesh_free != nullptr) mesh_free(e.mesh);
  e.mesh = nullptr;
  e.locator = treeval_locator{};
  vector2d_free(e.values, 1);
  e.dimension = 0;
  e.names = 0;
}

void xferdat_resize(xferdat& list, int32_t count, int32_t capacity) {
  VEM_TRACE("xferdat_resize_0");
  if (count < 0) count = 0;
  if (capacity < count) capacity = count;
  // Entries past the count are freed, so that raising the count again gives new entries.
  for (int32_t n = count + 1; n <= list.count; ++n) free_entry(list.at(n));
  // Going from 5 entries to 3 frees 4 and 5 above and keeps 3; going from 3 to 5 also keeps 3.
  const int32_t keep = list.count < count ? list.count : count;
  vem_block_grow(list.data, list.capacity, capacity, keep);
  list.count = count;
  list.capacity = capacity;
}

void xferdat_free(xferdat& list) {
  VEM_TRACE("xferdat_free_0");
  for (int32_t n = 1; n <= list.count; ++n) free_entry(list.at(n));
  // Dropped last, because the loop reads the entries from this array.
  deflist_drop(list.data, list.capacity);
  list.count = 0;
}

int xferdat_register() {
  VEM_TRACE("xferdat");
  return 0;
}
