// vector2d: the vector of vectord records over the shared nested operations, and the work pool.
// The pool keeps every slot in a record of its own so that loans survive its growth.
#include "containers/vector2d.h"

#include "containers/vector_impl.h"

VECTOR2D_FACE(VEC_DEF)

// ---- The work-vector pool --------------------------------------------------------------
// XMEM counts the slot table and the slot records together: each table slot counts its
// pointer and the record it points to, which is allocated uncounted. The slots' blocks
// count as vectords.

static constexpr int64_t slot_bytes = sizeof(vectord*) + sizeof(vectord);

void vector2d_resize(vector2d_pool& pool, int32_t length, int32_t capacity) {
  VEM_TRACE("vector2d_resize_0");
  if (capacity > pool.capacity) {
    // The table moves; the slot records it points to stay where they are.
    vem_block_grow(pool.slots, pool.capacity, capacity, pool.capacity, slot_bytes);
    for (int32_t i = pool.capacity; i < capacity; ++i) vem_alloc(pool.slots[i], 1);
    pool.capacity = capacity;
  }
  pool.length = length;
}

void vector2d_free(vector2d_pool& pool, uint8_t inner) {
  VEM_TRACE("vector2d_free_0");
  for (int32_t i = 0; i < pool.capacity; ++i) {
    if (inner != 0) vectord_free(*pool.slots[i]);
    vem_free(pool.slots[i]);
  }
  vem_block_drop(pool.slots, pool.capacity, slot_bytes);
  pool.length = 0;
  pool.capacity = 0;
}

vectord& vector2d_get_work(vector2d_pool& pool, int32_t n) {
  VEM_TRACE("vector2d_get_work_0");
  int32_t i = 1;
  while (i <= pool.length && pool(i).length != 0) ++i;
  if (i > pool.length) {
    if (pool.length + 1 > pool.capacity) vem_fatal_here("WORKSPACE OVERRUN");
    pool.length = i;
  }
  vectord& w = pool(i);
  vectord_resize(w, n, n);
  return w;
}

void vector2d_free_work(vectord& w) {
  VEM_TRACE("vector2d_free_work_0");
  w.length = 0;
}
