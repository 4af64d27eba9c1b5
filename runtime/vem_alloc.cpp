// vem allocator: zeroed blocks through calloc, the allocation trace and its listings.
// The trace table grows downward like the name stack, so the newest block is found first.
#include "runtime/vem_alloc.h"

#include <malloc.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#ifdef QUORVEX_CHECKED
#include <unordered_map>
#endif

#include "runtime/vem.h"

// Hands out zeroed memory in three layers and keeps account of it. Raw blocks come from calloc
// and, while tracing is on, are entered in a table with names from the name stack; freeing looks
// the address up there and removes it. Growable blocks are built on the raw ones and also move the
// running total declared here. The numbered heaps call the C allocator directly, bypass both trace
// and total, and report failure by returning 0, where the other layers end in a fatal trap. All
// bookkeeping lives in plain globals without locks, so callers must not run concurrently.
int64_t vem_xmem = 0;

namespace {
bool trace_on = false;
// Five parallel arrays; slots first .. capacity-1 are live, the newest in slot first.
uintptr_t* tr_address = nullptr;
size_t* tr_size = nullptr;
const char** tr_name0 = nullptr;
const char** tr_name1 = nullptr;
const char** tr_name2 = nullptr;
int32_t tr_capacity = 0;
int32_t tr_first = 0;

// Shifts the old entries up by vem_name_stack_step, so that constant must stay equal to the 1024
// and 1023 written out in grow_trace; changing one alone would misplace the entries.
template <class T>
T* regrow(T* old, int32_t old_cap, int32_t cap) {
  auto* t = static_cast<T*>(std::calloc(static_cast<size_t>(cap), sizeof(T)));
  if (t == nullptr) std::abort();
  for (int32_t i = 0; i < old_cap; ++i) t[i + vem_name_stack_step] = old[i];
  std::free(old);
  return t;
}

void grow_trace() {
  int32_t cap = tr_capacity + 1024;
  std::fprintf(vem_trace_stream(), "_MOREMB_ was %d is %d\n", tr_capacity, cap);
  tr_address = regrow(tr_address, tr_capacity, cap);
  tr_size = regrow(tr_size, tr_capacity, cap);
  tr_name0 = regrow(tr_name0, tr_capacity, cap);
  tr_name1 = regrow(tr_name1, tr_capacity, cap);
  tr_name2 = regrow(tr_name2, tr_capacity, cap);
  // Updated only after all five arrays have moved, because each regrow call needs the old capacity
  // as its copy count.
  tr_capacity = cap;
  // Slot 1023 already counts as live here, so record fills it without decrementing again.
  tr_first = 1023;
}

// Indexes past the bottom are clamped to the outermost name. With one name on the stack, record
// therefore stores that same name three times; an empty stack gives empty strings.
const char* stack_name(int32_t i) {
  if (vem_base == nullptr || vem_top >= vem_capacity) return "";
  if (i > vem_capacity - 1) i = vem_capacity - 1;
  return vem_base[i];
}

void record(void* p, size_t bytes) {
  int32_t slot;
  if (tr_first == 0) {
    grow_trace();
    slot = 1023;
  } else {
    slot = --tr_first;
  }
  tr_address[slot] = reinterpret_cast<uintptr_t>(p);
  tr_size[slot] = bytes;
  tr_name0[slot] = stack_name(vem_top);
  tr_name1[slot] = stack_name(vem_top + 1);
  tr_name2[slot] = stack_name(vem_top + 2);
}

void list_line(int32_t i) {
  std::fprintf(vem_trace_stream(), "%8d| %8zx BYTES AT %8lx ALLOCATED IN %s < %s < %s\n", i,
               tr_size[i], static_cast<unsigned long>(tr_address[i]), tr_name0[i], tr_name1[i],
               tr_name2[i]);
}
}  // namespace

// A count of 0 yields null even when size is 0 as well; otherwise a zero size, an overflowing
// product or a failed calloc is fatal. Callers asking for at least one element thus need no null
// check.
void* vem_alloc_bytes(size_t count, size_t size) {
  if (count == 0) return nullptr;
  size_t bytes;
  if (size == 0 || __builtin_mul_overflow(count, size, &bytes)) vem_memory_overflow();
  void* p = std::calloc(count, size);
  if (p == nullptr) vem_memory_overflow();
  if (trace_on) {
    std::fprintf(vem_trace_stream(), "VEMMEMALLOC %zx AT %lx\n", bytes,
                 static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
    record(p, bytes);
  }
  return p;
}

void vem_free_bytes(void* p) {
  if (trace_on) {
    auto a = reinterpret_cast<uintptr_t>(p);
    std::fprintf(vem_trace_stream(), "VEMMEMFREE %lx\n", static_cast<unsigned long>(a));
    // Returns before the search, since null blocks are never recorded and would be taken for a bad
    // address.
    if (p == nullptr) return;
    int32_t i = tr_first;
    while (i < tr_capacity && tr_address[i] != a) ++i;
    // Does not return, so an address missing from the table never reaches std::free. That includes
    // blocks allocated while tracing was off.
    if (i >= tr_capacity) vem_bad_free(p);
    std::fprintf(vem_trace_stream(), "  SQUEEZE ITEM %d OF %d\n", i, tr_capacity);
    vem_memtrace_remove(i);
  }
  std::free(p);
}

// ---- Growable blocks ---------------------------------------------------------------------

namespace {
#ifdef QUORVEX_CHECKED
// The checked build's record of live growable blocks and their byte sizes. It is never
// destroyed, so blocks dropped by static destructors still find it.
std::unordered_map<const void*, size_t>& live_blocks() {
  static auto* blocks = new std::unordered_map<const void*, size_t>;
  return *blocks;
}
// Null stands for a block of no elements and is valid only with n equal to 0; any other block must
// have the exact byte size noted when it was taken.
bool holds(const void* p, int64_t n, size_t size) {
  if (p == nullptr) return n == 0;
  auto it = live_blocks().find(p);
  return n > 0 && it != live_blocks().end() && it->second == static_cast<size_t>(n) * size;
}
void note_taken(const void* p, int64_t n, size_t size) {
  if (p == nullptr) return;
  bool fresh = live_blocks().emplace(p, static_cast<size_t>(n) * size).second;
  VEM_ASSERT(fresh, "a block taken is not live already");
}
void note_dropped(const void* p) { live_blocks().erase(p); }
#else
// Release builds expand VEM_ASSERT to nothing, which leaves this function without callers; the
// attribute silences the warning about that.
[[maybe_unused]] bool holds(const void*, int64_t, size_t) { return true; }
inline void note_taken(const void*, int64_t, size_t) {}
inline void note_dropped(const void*) {}
#endif
}  // namespace

void* vem_block_take_bytes(int64_t n, size_t size, int64_t counted) {
  // Must precede the cast to size_t, which would turn -1 into a huge count.
  if (n < 0) vem_memory_overflow();
  void* p = vem_alloc_bytes(static_cast<size_t>(n), size);
  vem_xmem += n * counted;
  note_taken(p, n, size);
  return p;
}

// Takes the new block before dropping the old one, so both exist during the copy. With n_old 4,
// n_new 10 and keep 3, three elements are copied, seven are zero and the total rises by 6 *
// counted. Elements are moved bytewise and must be trivially copyable; the old pointer is dead
// afterwards.
void* vem_block_grow_bytes(void* p, int64_t n_old, int64_t n_new, int64_t keep, size_t size,
                           int64_t counted) {
  VEM_ASSERT(keep >= 0 && keep <= n_old, "a grown block keeps at most the elements it holds");
  VEM_ASSERT(holds(p, n_old, size), "a grown block is a live block of its stated count");
  void* q = vem_block_take_bytes(n_new, size, counted);
  int64_t k = std::min(keep, n_new);
  if (k > 0) std::memcpy(q, p, static_cast<size_t>(k) * size);
  vem_block_drop_bytes(p, n_old, size, counted);
  return q;
}

// n and counted must match the values used when the block was taken, or vem_xmem drifts; release
// builds do not check this.
void vem_block_drop_bytes(void* p, int64_t n, [[maybe_unused]] size_t size, int64_t counted) {
  VEM_ASSERT(holds(p, n, size), "a dropped block is a live block of its stated count");
  vem_xmem -= n * counted;
  note_dropped(p);
  if (p != nullptr) vem_free_bytes(p);
}

// Switching leaves the table as it is: blocks freed while tracing is off stay listed, and blocks
// taken meanwhile are unknown to it. Tracing should cover a block's whole life.
void vem_set_memtrace(bool on) { trace_on = on; }
bool vem_memtrace_on() { return trace_on; }
int32_t vem_memtrace_count() { return tr_capacity - tr_first; }
int32_t vem_memtrace_capacity() { return tr_capacity; }

// Closes the gap by moving the newer entries up one slot, which keeps the age order. With tr_first
// 1020 and slot 1022, entries 1021 and 1020 move to 1022 and 1021, and tr_first becomes 1021. The
// slot must be live.
void vem_memtrace_remove(int32_t slot) {
  for (int32_t j = slot; j > tr_first; --j) {
    tr_address[j] = tr_address[j - 1];
    tr_size[j] = tr_size[j - 1];
    tr_name0[j] = tr_name0[j - 1];
    tr_name1[j] = tr_name1[j - 1];
    tr_name2[j] = tr_name2[j - 1];
  }
  ++tr_first;
}

// The listing of live blocks under its header, newest first or by descending address.
static void listing(const char* header, bool by_address) {
  FILE* out = vem_trace_stream();
  if (tr_capacity == 0) {
    std::fputs("*NO MEMTRACE DATA*", out);
  } else {
    std::fprintf(out, "%s  %d ENTRIES\n", header, tr_capacity - tr_first);
    if (!by_address) {
      for (int32_t i = tr_first; i < tr_capacity; ++i) list_line(i);
    } else {
      // Selection by rounds: each takes the largest address below the last one written.
      bool have_last = false;
      uintptr_t last = 0;
      for (int32_t round = tr_first; round < tr_capacity; ++round) {
        int32_t best = -1;
        for (int32_t i = tr_first; i < tr_capacity; ++i) {
          // Needs no sort buffer, so listing allocates nothing itself. Entries with equal
          // addresses are written once, and the search may then run dry before the last round.
          if (have_last && tr_address[i] >= last) continue;
          if (best < 0 || tr_address[i] > tr_address[best]) best = i;
        }
        if (best < 0) break;
        list_line(best);
        last = tr_address[best];
        have_last = true;
      }
    }
  }
  vem_heap_dump();
}

void vem_memtrace() { listing("*MEMTRACE*", false); }
void vem_memsort() { listing("*MEMSORT*", true); }

void vem_heap_dump() {
  FILE* out = vem_trace_stream();
  std::fputs("VEMHEAPDUMP\n", out);
  std::fputs("heap walk not available on this platform\n", out);
}

void vem_bad_free(const void* address) {
  std::fprintf(vem_trace_stream(), "%s %lx\n", "FREE BAD MEMORY ADDRESS",
               static_cast<unsigned long>(reinterpret_cast<uintptr_t>(address)));
  vem_memtrace();
  vem_fatal_text("FREE BAD MEMORY ADDRESS");
}

// ---- Numbered private heaps: plain heap blocks with a byte count per number --------------

namespace {
constexpr int heap_slots = 20;
struct private_heap {
  bool used;
  size_t bytes;
};
// Slot 0 stays unused, because 0 is the failure result of vem_heap_create.
private_heap heaps[heap_slots + 1];

bool live(int h) { return h >= 1 && h <= heap_slots && heaps[h].used; }
}  // namespace

int vem_heap_create(size_t, size_t) {
  for (int h = 1; h <= heap_slots; ++h) {
    if (!heaps[h].used) {
      heaps[h] = {true, 0};
      return h;
    }
  }
  return 0;
}

// Forgets only the number and its count, not the blocks. Free them first: on a dead number
// vem_heap_free merely clears the pointer.
void vem_heap_destroy(int heap) {
  if (live(heap)) heaps[heap] = {false, 0};
}

size_t vem_heap_compact(int) { return 0; }

// A dead heap or an overflowing size leaves *ref untouched, while a zero size or a failed calloc
// sets it to null; all of them return 0.
int vem_heap_alloc(int heap, void** ref, size_t count, size_t size) {
  if (!live(heap)) return 0;
  size_t bytes;
  if (__builtin_mul_overflow(count, size, &bytes)) return 0;
  *ref = bytes == 0 ? nullptr : std::calloc(1, bytes);
  if (*ref == nullptr) return 0;
  // Counts the usable size, which can exceed the request, because freeing can measure only that
  // same figure.
  heaps[heap].bytes += malloc_usable_size(*ref);
  return 1;
}

int vem_heap_realloc(int heap, void** ref, size_t count, size_t size) {
  if (!live(heap)) return 0;
  if (*ref == nullptr) return vem_heap_alloc(heap, ref, count, size);
  size_t bytes;
  if (__builtin_mul_overflow(count, size, &bytes) || bytes == 0) return 0;
  // Has to be read before realloc, after which the old block may be gone. On failure the old
  // block, pointer and count remain valid.
  size_t old = malloc_usable_size(*ref);
  void* p = std::realloc(*ref, bytes);
  if (p == nullptr) return 0;
  size_t now = malloc_usable_size(p);
  // Bytes past the request are kept zero, so that a later growth in place (which the
  // platform may grant without moving) reads zeros there and not what a shrink cut off.
  size_t from = old < bytes ? old : bytes;
  // Growing from 24 usable bytes to a request of 100 with 104 usable clears bytes 24 to 103;
  // shrinking to 20 with 24 usable clears 20 to 23.
  if (now > from) std::memset(static_cast<char*>(p) + from, 0, now - from);
  heaps[heap].bytes = heaps[heap].bytes - old + now;
  *ref = p;
  return 1;
}

void vem_heap_free(int heap, void** ref) {
  if (live(heap) && *ref != nullptr) {
    heaps[heap].bytes -= malloc_usable_size(*ref);
    std::free(*ref);
  }
  *ref = nullptr;
}

size_t vem_heap_block_size(int heap, const void* block) {
  if (!live(heap) || block == nullptr) return 0;
  return malloc_usable_size(const_cast<void*>(block));
}

size_t vem_heap_bytes(int heap) { return live(heap) ? heaps[heap].bytes : 0; }
