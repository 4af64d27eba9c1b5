// vem allocator: zeroed blocks, the memory-in-use count, the optional allocation trace.
// Records allocate through vem_alloc and keep vem_xmem by their own bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes held by records, kept by each record type's new, resize and free.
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
