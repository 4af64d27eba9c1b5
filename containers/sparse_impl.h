// sparse_impl: the operations of the sparse vectors (index and value pairs), written once.
// Included only by vectorld and vectorll; the pairs follow the vector family's growth rule.
#pragma once

#include "containers/vector_impl.h"

namespace vector_impl {

template <class M>
void sp_take(spvec<M>& v, int32_t capacity) {
  vem_block_take(v.indices, capacity);
  vem_block_take(v.values, capacity);
}

template <class M>
void vnew(spvec<M>& v, int32_t length, int32_t capacity) {
  VEC_TRACE(M, "_new_0");
  if (v.capacity != 0) trap_allocated("VECTOR", vec_tn);
  sp_take(v, capacity);
  v.length = length;
  v.capacity = capacity;
}

// Never shrinks; pairs 1 to the old length are kept.
template <class M>
void resize(spvec<M>& v, int32_t length, int32_t capacity) {
  VEC_TRACE(M, "_resize_0");
  if (capacity > v.capacity) {
    int32_t keep = std::clamp(v.length, 0, v.capacity);
    vem_block_grow(v.indices, v.capacity, capacity, keep);
    vem_block_grow(v.values, v.capacity, capacity, keep);
    v.capacity = capacity;
  }
  v.length = length;
}

template <class M>
void vfree(spvec<M>& v) {
  VEC_TRACE(M, "_free_0");
  if (v.capacity > 0) {
    vem_block_drop(v.indices, v.capacity);
    vem_block_drop(v.values, v.capacity);
  }
  v.indices = nullptr;
  v.values = nullptr;
  v.length = 0;
  v.capacity = 0;
}

// dst takes src's pairs, each value times s.
template <fixed_name op, class M>
void copy_scaled(spvec<M>& dst, const spvec<M>& src, elem_t<M> s) {
  VEC_TRACE(M, op);
  if (dst.capacity < src.length) resize(dst, src.length, src.capacity);
  for (int32_t i = 1; i <= src.length; ++i) {
    dst.index(i) = src.index(i);
    dst.value(i) = src.value(i) * s;
  }
  dst.length = src.length;
}

template <class M>
void copyto(spvec<M>& dst, const spvec<M>& src) {
  copy_scaled<"_copyto_0">(dst, src, elem_t<M>(1));
}

template <class M>
void negate(spvec<M>& v) {
  VEC_TRACE(M, "_negate_0");
  for (int32_t i = 1; i <= v.length; ++i) v.value(i) = -v.value(i);
}

template <class M>
int32_t one_more(spvec<M>& v, int32_t index, elem_t<M> value) {
  VEC_TRACE(M, "_one_more_0");
  if (v.length + 1 > v.capacity)
    resize(v, v.length + 1, next_capacity(v.capacity));
  else
    ++v.length;
  v.index(v.length) = index;
  v.value(v.length) = value;
  return v.length;
}

// Keeps the pairs in ascending index order; an equal index has its value replaced.
template <class M>
void insert(spvec<M>& v, int32_t index, elem_t<M> value) {
  VEC_TRACE(M, "_insert_0");
  for (int32_t i = 1; i <= v.length; ++i) {
    if (v.index(i) == index) {
      v.value(i) = value;
      return;
    }
    if (index < v.index(i)) {
      int32_t last = v.length;
      one_more(v, v.index(last), v.value(last));
      for (int32_t k = last; k > i; --k) {
        v.index(k) = v.index(k - 1);
        v.value(k) = v.value(k - 1);
      }
      v.index(i) = index;
      v.value(i) = value;
      return;
    }
  }
  one_more(v, index, value);
}

template <class M>
int32_t inlist(const spvec<M>& v, int32_t index) {
  VEC_TRACE(M, "_inlist_0");
  for (int32_t i = 1; i <= v.length; ++i)
    if (v.index(i) == index) return i;
  return 0;
}

template <fixed_name op, class M, class F>
double sum_of(const spvec<M>& v, F term) {
  VEC_TRACE(M, op);
  double s = 0;
  for (int32_t i = 1; i <= v.length; ++i) s += term(static_cast<double>(v.value(i)));
  return s;
}

// The exchange sort of the pairs by key (index or value); a pair moves as a whole.
template <fixed_name op, class M, class K>
void sort_pairs(spvec<M>& v, K key) {
  VEC_TRACE(M, op);
  for (int32_t i = 1; i <= v.length; ++i)
    for (int32_t j = i + 1; j <= v.length; ++j)
      if (key(v, i) > key(v, j)) {
        std::swap(v.index(i), v.index(j));
        std::swap(v.value(i), v.value(j));
      }
}

template <class M>
void remove_at(spvec<M>& v, int32_t i) {
  for (int32_t k = i; k < v.length; ++k) {
    v.index(k) = v.index(k + 1);
    v.value(k) = v.value(k + 1);
  }
  --v.length;
}

// The first pair equal in index and value.
template <class M>
void remove(spvec<M>& v, int32_t index, elem_t<M> value) {
  VEC_TRACE(M, "_delete_0");
  for (int32_t i = 1; i <= v.length; ++i)
    if (v.index(i) == index && v.value(i) == value) {
      remove_at(v, i);
      return;
    }
}

// i from 1 to the length.
template <class M>
void remove_index(spvec<M>& v, int32_t i) {
  VEC_TRACE(M, "_delete_index_0");
  if (i >= 1 && i <= v.length) remove_at(v, i);
}

template <class M>
void print(FILE* out, const spvec<M>& v, const char* title) {
  VEC_TRACE(M, "_print_1");
  print_rows(out, title, v.length, M::per_row, [&](int32_t i) {
    std::fprintf(out, " (%5d)", v.index(i));
    if constexpr (M::real) {
      strings& s = scratch<M>();
      strings_fmt(s, static_cast<double>(v.value(i)));
      std::fprintf(out, "%10s", strings_text(s));
    } else {
      std::fprintf(out, "%5d", static_cast<int>(v.value(i)));
    }
  });
}

template <class M>
void print(const spvec<M>& v, const char* title) {
  VEC_TRACE(M, "_print_0");
  print(stdout, v, title);
}

}  // namespace vector_impl
