// vem allocator: zeroed blocks, the memory-in-use count, the optional allocation trace.
// Growable blocks keep vem_xmem themselves; single records add their own bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Bytes held by records: kept by the growable blocks below, and by each record type that
// allocates through vem_alloc in its new and free.
extern int64_t vem_xmem;

// A zeroed block of count * size bytes, or nullptr for count 0. An impossible request
// (the product overflows, size 0 with count above 0, the heap exhausted) is the fatal
// "MEMORY OVERFLOW".
void* vem_alloc_bytes(size_t count, size_t size);
void vem_free_bytes(void* p);

template <class T>
inline void vem_alloc(T*& ref, size_t count, size_t size = sizeof(T)) {
  ref = static_cast<T*>(vem_alloc_bytes(count, size));
}
template <class T>
inline void vem_free(T*& ref) {
  vem_free_bytes(const_cast<void*>(static_cast<const void*>(ref)));
  ref = nullptr;
}

// ---- Growable blocks ---------------------------------------------------------------------
// A block of n elements of size bytes each, zero-filled, that vem_xmem counts as n times
// `counted` bytes: the element size, unless a record counts its elements otherwise (a slot
// table that also counts the record each slot points to). A record's take, grow and drop
// pass the same size and counted width, so the count returns to its start once it is
// dropped. n = 0 is the null block; a negative n or an impossible size is "MEMORY OVERFLOW".
// The checked build also verifies that every grown or dropped block is a live block of the
// element count the caller names.
void* vem_block_take_bytes(int64_t n, size_t size, int64_t counted);
// The block p of n_old elements (0 <= keep <= n_old) becomes one of n_new elements whose
// first min(keep, n_new) are p's and whose others are zero; p is freed. Growing and
// shrinking alike move the block, so no old element survives past keep.
void* vem_block_grow_bytes(void* p, int64_t n_old, int64_t n_new, int64_t keep, size_t size,
                           int64_t counted);
// Frees the block p of n elements (null with n = 0 is accepted).
void vem_block_drop_bytes(void* p, int64_t n, size_t size, int64_t counted);

// The typed face: elements are moved byte for byte, so T must be trivially copyable.
template <class T>
inline void vem_block_take(T*& p, int64_t n, int64_t counted = sizeof(T)) {
  static_assert(std::is_trivially_copyable_v<T>);
  p = static_cast<T*>(vem_block_take_bytes(n, sizeof(T), counted));
}
template <class T>
inline void vem_block_grow(T*& p, int64_t n_old, int64_t n_new, int64_t keep,
                           int64_t counted = sizeof(T)) {
  static_assert(std::is_trivially_copyable_v<T>);
  p = static_cast<T*>(vem_block_grow_bytes(p, n_old, n_new, keep, sizeof(T), counted));
}
template <class T>
inline void vem_block_drop(T*& p, int64_t n, int64_t counted = sizeof(T)) {
  vem_block_drop_bytes(const_cast<void*>(static_cast<const void*>(p)), n, sizeof(T), counted);
  p = nullptr;
}

void vem_set_memtrace(bool on);
bool vem_memtrace_on();
// Live traced blocks (capacity minus first), for tests and reports.
int32_t vem_memtrace_count();
int32_t vem_memtrace_capacity();
void vem_memtrace_remove(int32_t slot);
void vem_memtrace();
void vem_memsort();
void vem_heap_dump();
[[noreturn]] void vem_bad_free(const void* address);

// Numbered private heaps, 1 to 20; a number of 0 or an empty slot is a no-operation.
int vem_heap_create(size_t initial, size_t maximum);
void vem_heap_destroy(int heap);
size_t vem_heap_compact(int heap);
int vem_heap_alloc(int heap, void** ref, size_t count, size_t size);
int vem_heap_realloc(int heap, void** ref, size_t count, size_t size);
void vem_heap_free(int heap, void** ref);
size_t vem_heap_block_size(int heap, const void* block);
size_t vem_heap_bytes(int heap);
