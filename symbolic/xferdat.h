// xferdat: the transfer data of a problem, one entry per imported solution of another run.
// Each entry keeps the imported mesh and the nodal values of every imported variable.
#pragma once

#include <cstdint>

#include "base/strings.h"
#include "containers/vector2d.h"
#include "symbolic/treeval_context.h"

// values(k) holds variable k's values by the imported mesh's node numbers. The entry owns
// the mesh and frees it through the mesh layer's free (xferdat_set_mesh_free); its maker
// sets the locator the evaluator finds points in the mesh with.
struct xferdat_entry {
  strings file;
  meshes* mesh;
  treeval_locator locator;
  vector2d values;
  uint16_t dimension;  // of the coordinates in the file
  uint16_t names;      // script names bound to the fields so far
};

// Entries 1 .. count of capacity; entry n is at(n). All zero is empty.
struct xferdat {
  int32_t count;
  int32_t capacity;
  xferdat_entry* data;
  xferdat_entry& at(int32_t n) { return data[n - 1]; }
  const xferdat_entry& at(int32_t n) const { return data[n - 1]; }
};

// Moves the entries to a new array of the capacity (at least the count) and sets the
// count; new entries are empty. Entries past the new count are freed.
void xferdat_resize(xferdat& list, int32_t count, int32_t capacity);
// Frees every entry's file name, mesh and nodal vectors, then the array; count and
// capacity become 0.
void xferdat_free(xferdat& list);

// The mesh layer's free of a whole mesh record, set at start-up; it must leave the
// reference null. Until it is set an entry's mesh is left to its maker.
using xferdat_mesh_free = void (*)(meshes*& mesh);
void xferdat_set_mesh_free(xferdat_mesh_free free);
xferdat_mesh_free xferdat_get_mesh_free();
int xferdat_register();
