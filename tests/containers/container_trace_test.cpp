// Trace names of the container operations, read from the allocation trace: each block
// records the innermost names on the stack, so a growth shows the chain that caused it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "containers/array2s.h"
#include "containers/array3s.h"
#include "containers/arrayd.h"
#include "containers/arrays.h"
#include "containers/matrixn.h"
#include "containers/vector2d.h"
#include "containers/vector2n.h"
#include "containers/vector2t.h"
#include "containers/vector3d.h"
#include "containers/vector4d.h"
#include "containers/vectorb.h"
#include "containers/vectord.h"
#include "containers/vectori.h"
#include "containers/vectorl.h"
#include "containers/vectorld.h"
#include "containers/vectorll.h"
#include "containers/vectorn.h"
#include "containers/vectors.h"
#include "containers/vectort.h"
#include "containers/vectortf.h"
#include "containers/vectorvd.h"
#include "runtime/vem_alloc.h"
#include "test_support.h"

namespace {

// The allocation trace is process-wide: on for the life of the object only.
struct memtrace_scope {
  memtrace_scope() { vem_set_memtrace(true); }
  // Turning the trace off in the destructor ends it at the close of the block, however that block
  // is left.
  ~memtrace_scope() { vem_set_memtrace(false); }
};

// The names recorded for the newest live block, innermost first: "a < b < c".
std::string newest_chain(const std::string& listing) {
  // The first marker in the listing is taken, so the result is the newest block as long as the
  // listing begins with it. A listing without the marker gives an empty chain, which fails the
  // comparison in the caller.
  size_t at = listing.find("ALLOCATED IN ");
  if (at == std::string::npos) return "";
  // "ALLOCATED IN " has 13 characters, and skipping them leaves the position at the innermost
  // name.
  at += 13;
  // The chain ends at the line break. If there is none, find returns npos and substr stops at the
  // end of the text.
  return listing.substr(at, listing.find('\n', at) - at);
}

// run makes the allocation and clean gives it back under the same trace, so that the next case
// starts from an empty list. expect holds a prefix, because names from further out may follow it.
struct chain_case {
  const char* what;
  std::function<void()> run, clean;
  std::string expect;  // the leading names of the chain
};

// The number that ends a name tells overloads apart: copyto_0 copies between equal types, copyto_2
// goes from float to double and copyto_3 from double to float. The cases need a real growth to
// have a block to look at, so their targets start empty.
TEST(ContainerTrace, GrowthsCarryTheTraceNamesOfTheirOperations) {
  // z serves several cases in turn. Each of them frees it in its clean step; storage left over
  // from one case could satisfy the next without an allocation, and then no chain would be
  // recorded.
  vectord d{}, z{}, d2{};
  vectors s{}, s_src{};
  vectorl l{};
  vectorn n{};
  vectorb b{};
  vectort t{};
  vectorld ld{};
  vector2d src2{}, dst2{}, c2{};
  vector2d_pool pool{};
  array3s a3{};
  matrixn m{};
  // Sources made before the trace starts.
  vectord_one_more(d, 2.0);
  vectors_one_more(s_src, 1.0f);
  vector2d_resize(src2, 1, 1);
  // The nested cases need a row with an element in it, since their expected chains begin with the
  // growth of the row in the result.
  vectord_one_more(src2(1), 1.0);
  // The loan case gets its storage through pool(1), which is why its clean step frees that row and
  // leaves the pool itself for the end of the test.
  vector2d_resize(pool, 0, 4);
  const chain_case cases[] = {
      {"one_more", [&] { vectord_one_more(z, 1.0); }, [&] { vectord_free(z); },
       "vectord_resize_0 < vectord_one_more_0"},
      {"enlist", [&] { vectord_enlist(z, 1.0); }, [&] { vectord_free(z); },
       "vectord_resize_0 < vectord_one_more_0 < vectord_enlist_0"},
      {"sorted insert", [&] { vectorl_insert(l, 4); }, [&] { vectorl_free(l); },
       "vectorl_resize_0 < vectorl_one_more_0 < vectorl_insert_0"},
      {"positional insert", [&] { vectorb_insert(b, 1, 4); }, [&] { vectorb_free(b); },
       "vectorb_resize_0 < vectorb_one_more_0 < vectorb_insert_1"},
      {"count", [&] { vectorn_count(n, 3); }, [&] { vectorn_free(n); },
       "vectorn_resize_0 < vectorn_count_0"},
      {"copy", [&] { vectord_copyto(z, d); }, [&] { vectord_free(z); },
       "vectord_resize_0 < vectord_copyto_0"},
      {"float to double", [&] { vectord_copyto(d2, s_src); }, [&] { vectord_free(d2); },
       "vectord_resize_0 < vectord_copyto_2"},
      {"double to float", [&] { vectord_copyto(s, d); }, [&] { vectors_free(s); },
       "vectors_resize_0 < vectord_copyto_3"},
      {"zaxpy", [&] { vectord_zaxpy(z, 1.0, d, d); }, [&] { vectord_free(z); },
       "vectord_resize_0 < vectord_zaxpy_0"},
      {"sortix 16-bit", [&] { vectors_sortix(n, s_src); }, [&] { vectorn_free(n); },
       "vectorn_resize_0 < vectors_sortix_0"},
      {"sortix 32-bit", [&] { vectord_sortix(l, d); }, [&] { vectorl_free(l); },
       "vectorl_resize_0 < vectord_sortix_1"},
      {"set_bit", [&] { vectort_set_bit(t, 9); }, [&] { vectort_free(t); },
       "vectort_resize_0 < vectort_set_bit_0"},
      {"sparse insert", [&] { vectorld_insert(ld, 3, 1.0); }, [&] { vectorld_free(ld); },
       "vectorld_resize_0 < vectorld_one_more_0 < vectorld_insert_0"},
      {"nested copy", [&] { vector2d_copyto(dst2, src2); }, [&] { vector2d_free(dst2, 1); },
       "vectord_resize_0 < vectord_copyto_0 < vector2d_copyto_0"},
      {"nested add", [&] { vector2d_add(c2, src2, src2); }, [&] { vector2d_free(c2, 1); },
       "vectord_resize_0 < vectord_add_0 < vector2d_add_0"},
      {"work loan", [&] { vector2d_get_work(pool, 5); }, [&] { vectord_free(pool(1)); },
       "vectord_resize_0 < vector2d_get_work_0"},
      {"array planes", [&] { array3s_new(a3, 1, 1, 1); }, [&] { array3s_free(a3); },
       "arrays_new_0 < array2s_new_1 < array3s_new_1"},
      {"integer matrix", [&] { matrixn_new(m, 2, 2); }, [&] { matrixn_free(m); }, "matrixn_new_0"},
  };
  for (const auto& c : cases) {
    // The order in the loop matters: the listing shows live blocks, so it is written and copied
    // out after run and before clean. The count is then checked while the trace is still on.
    trace_capture cap;
    std::string listing;
    {
      memtrace_scope on;
      c.run();
      vem_memtrace();
      listing = cap.text();
      c.clean();
      EXPECT_EQ(vem_memtrace_count(), 0) << c.what;
    }
    // Cutting the chain to the length of expect compares the leading names. A chain that is too
    // short stays short and fails.
    EXPECT_EQ(newest_chain(listing).substr(0, c.expect.size()), c.expect) << c.what;
  }
  // The sources were made before the trace was switched on and are freed after it is off, so they
  // do not enter the count of zero checked in the loop.
  vectord_free(d);
  vectors_free(s_src);
  vector2d_free(src2, 1);
  vector2d_free(pool, 1);
}

// The outermost name the last traced call pushed. The stack grows down and a pop leaves
// its slot as it was, so the slot just below the current top still holds that name.
std::string last_outer_name() { return vem_base[vem_top - 1]; }

// expect is the name of the outermost call. An insert that grows its vector pushes further names
// below its own, and these do not disturb the slot that is read.
struct name_case {
  std::function<void()> run;
  const char* expect;
};

// Every operation's own name, its serial and the members' exceptions to the pattern.
TEST(ContainerTrace, EveryOperationPushesItsOwnName) {
  vectord d{}, d2{};
  vectors s{};
  vectorl l{};
  vectorn n{};
  vectori i{};
  vectorb b{};
  vectortf tf{};
  vectort t{}, t2{};
  vector2d u{};
  vector3d u3{};
  vector4d u4{};
  vector2n un{};
  vector2t ut{};
  vectorvd r{};
  vector2d_pool pool{};
  vectorld ld{};
  vectorll ll{};
  arrays as{};
  arrayd ad{};
  array2s a2{};
  array3s a3{};
  matrixn m{}, m2{};
  vector_rec::minmaxd rd{};
  vector_rec::minmaxs rs{};
  // d2 becomes a copy of d, so the two have equal lengths for the dot product, the difference and
  // the division further down.
  for (double x : {2.0, 1.0}) vectord_one_more(d, x);
  vectord_copyto(d2, d);
  vectors_one_more(s, 1.0f);
  vectorl_one_more(l, 3);
  vectorn_one_more(n, 3);
  vectori_one_more(i, 3);
  vectorb_one_more(b, 3);
  vectort_set_bit(t, 5);
  vectort_set_bit(t2, 5);
  vector2d_resize(u, 1, 1);
  vector2d_resize(pool, 0, 2);
  vectorld_insert(ld, 1, 1.0);
  vectorll_insert(ll, 1, 1);
  matrixn_new(m, 1, 1);
  matrixn_new(m2, 1, 1);
  // The print routines need an open file, and a temporary one takes their output, which this test
  // does not read.
  FILE* f = std::tmpfile();
  // The cases share their records and run from top to bottom, so an entry can depend on earlier
  // ones. The fill of d with 1.0 is undone by the copy from d2 after it, which brings back the 2.0
  // that the insert must find present. The expected texts are exact: matrixn_addto is to push
  // "addto_0", without its prefix. In the free_work case the argument is evaluated first, so
  // get_work has popped its name before free_work pushes its own.
  const name_case cases[] = {
      {[&] { vectord_register(); }, "vectord"},
      {[&] { vectort_register(); }, "vectort"},
      {[&] { vectord_resize(d, 2, 2); }, "vectord_resize_0"},
      {[&] { vectord_copyto(d, 1.0); }, "vectord_copyto_1"},
      {[&] { vectord_copyto(d, d2); }, "vectord_copyto_0"},
      {[&] { vectord_copyto(s, d); }, "vectord_copyto_3"},
      {[&] { vectord_copyto(d, s); }, "vectord_copyto_2"},
      {[&] { vectord_print(f, d, "t"); }, "vectord_print_1"},
      {[&] { vectord_print_vector(f, d.data, 1, "t"); }, "vectord_print_vector_0"},
      {[&] { vectord_enlist(d, 1.0); }, "vectord_enlist_0"},
      {[&] { unlist(d, 7.0); }, "unlist_0"},
      {[&] { vectors_unlist(s, 7.0f); }, "vectors_unlist_0"},
      {[&] { vectorl_unlist(l, 7); }, "vectorl_unlist_0"},
      {[&] { vectord_insert(d, 2.0); }, "vectord_insert_0"},  // present: no change
      {[&] { vectord_delete(d, 7.0); }, "vectord_delete_0"},
      {[&] { vectorb_delete_index(b, 9); }, "vectorb_delete_index_0"},
      {[&] { vectori_sort(i); }, "vectori_sort_0"},
      {[&] { vectori_bigendian(i); }, "vectori_bigendian_0"},
      {[&] { vectorl_inlist(l, 3); }, "vectorl_inlist_0"},
      {[&] { vectorn_uncount(n, 9); }, "vectorn_uncount_0"},
      {[&] { vectorl_compress(l); }, "vectorl_compress_0"},
      {[&] { vectord_dot(d, d2); }, "vectord_dot_0"},
      {[&] { vectord_zaxpy(d, 1.0, d, d2); }, "vectord_zaxpy_0"},
      {[&] { vectord_sub(d, d, d2); }, "vectord_sub_0"},
      {[&] { vectord_divto(d, d2); }, "vectord_divto_0"},
      {[&] { vectord_multo(d, 1.0); }, "vectord_multo_1"},
      {[&] { vectors_subto(s, 0.0f); }, "vectors_subto_1"},
      {[&] { vectord_negate(d); }, "vectord_negate_0"},
      {[&] { vectord_minmax(d, rd); }, "vectord_minmax_0"},
      {[&] { vectord_minmax(d); }, "vectord_minmax_1"},
      {[&] { minmax(s, rs); }, "minmax_0"},
      {[&] { minmax(s); }, "minmax_1"},
      {[&] { vectors_rowsum(s); }, "vectors_rowsum_0"},
      {[&] { vectord_norm_l1(d); }, "vectord_norm_l1_0"},
      {[&] { vectors_norm_l2(s); }, "vectors_norm_l2_0"},
      {[&] { vectord_norm(d, 3); }, "vectord_norm_0"},
      {[&] { vectord_sortix(n, d); }, "vectord_sortix_0"},
      {[&] { vectors_sortix(l, s); }, "vectors_sortix_1"},
      {[&] { vectortf_one_more(tf, 1); }, "vectortf_one_more_0"},
      {[&] { vectort_copyto(t, 0); }, "vectort_copyto_1"},
      {[&] { vectort_andto(t, t2); }, "vectort_andto_0"},
      {[&] { vectort_orto(t, t2); }, "vectort_orto_0"},
      {[&] { vectort_clear_bit(t, 1); }, "vectort_clear_bit_0"},
      {[&] { vectort_if_bit(t, 1); }, "vectort_if_bit_0"},
      {[&] { vectort_count(t); }, "vectort_count_0"},
      {[&] { vectort_next_bit(t, 0); }, "vectort_next_bit_0"},
      {[&] { vectort_print(f, t, "t"); }, "vectort_print_1"},
      {[&] { vector2d_print(f, u, "u"); }, "vector2d_print_0"},
      {[&] { vector2d_copyto(u, 1.0); }, "vector2d_copyto_1"},
      {[&] { vector2d_divto(u, 1.0); }, "vector2d_divto_1"},
      {[&] { vector2d_multo(u, u); }, "vector2d_multo_0"},
      {[&] { vector3d_negate(u3); }, "vector3d_negate_0"},
      {[&] { vector4d_dot(u4, u4); }, "vector4d_dot_0"},
      {[&] { vector2n_resize(un, 0, 0); }, "vector2n_resize_0"},
      {[&] { vector2t_copyto(ut, 1); }, "vector2t_copyto_1"},
      {[&] { vectorvd_print(f, r, "r"); }, "vectorvd_print_0"},
      {[&] { vector2d_free_work(vector2d_get_work(pool, 0)); }, "vector2d_free_work_0"},
      {[&] { vector2d_get_work(pool, 0); }, "vector2d_get_work_0"},
      {[&] { vector2d_resize(pool, 0, 2); }, "vector2d_resize_0"},
      {[&] { vectorld_copyto(ld, ld, 2.0); }, "vectorld_copyto_1"},
      {[&] { vectorld_negate(ld); }, "vectorld_negate_0"},
      {[&] { vectorld_inlist(ld, 1); }, "vectorld_inlist_0"},
      {[&] { vectorld_rowsum(ld); }, "vectorld_rowsum_0"},
      {[&] { vectorld_norm_l1(ld); }, "vectorld_norm_l1_0"},
      {[&] { vectorld_norm_l2(ld); }, "vectorld_norm_l2_0"},
      {[&] { vectorld_map_sort(ld); }, "vectorld_map_sort_0"},
      {[&] { vectorld_data_sort(ld); }, "vectorld_data_sort_0"},
      {[&] { vectorld_print(f, ld, "p"); }, "vectorld_print_1"},
      {[&] { vectorll_sort(ll); }, "vectorll_sort_0"},
      {[&] { vectorll_delete(ll, 9, 9); }, "vectorll_delete_0"},
      {[&] { vectorll_delete_index(ll, 9); }, "vectorll_delete_index_0"},
      {[&] { arrays_new(as, 1); }, "arrays_new_0"},
      {[&] { arrayd_resize(ad, 0); }, "arrayd_resize_0"},
      {[&] { array2s_new(a2, 1); }, "array2s_new_0"},
      {[&] { array3s_free(a3); }, "array3s_free_0"},
      {[&] { matrixn_copyto(m, int16_t{1}); }, "matrixn_copyto_1"},
      {[&] { matrixn_copyto(m, m2); }, "matrixn_copyto_0"},
      {[&] { matrixn_addto(m, m2); }, "addto_0"},
      {[&] { matrixn_subto(m, int16_t{1}); }, "subto_1"},
      {[&] { matrixn_multo(m, int16_t{2}); }, "multo_0"},
      {[&] { matrixn_print(f, m, "m"); }, "print_1"},
  };
  const int32_t depth = vem_depth();
  for (const auto& c : cases) {
    static constexpr const char* untouched = "untouched";
    // The pair leaves "untouched" in the slot that the next outermost push overwrites. If the call
    // pushed nothing, the comparison would find this text instead of the expected name.
    vem_push(untouched);  // so that a call that pushes nothing cannot pass
    vem_pop(untouched);
    c.run();
    // The slot must be read directly after the run, since another traced call in between would
    // write its own name there.
    EXPECT_EQ(last_outer_name(), c.expect);
    EXPECT_EQ(vem_depth(), depth);
  }
  std::fclose(f);
  // The containers missing from this list are those that the cases used empty.
  vectord_free(d);
  vectord_free(d2);
  vectors_free(s);
  vectorl_free(l);
  vectorn_free(n);
  vectori_free(i);
  vectorb_free(b);
  vectortf_free(tf);
  vectort_free(t);
  vectort_free(t2);
  vector2d_free(u, 1);
  vector2d_free(pool, 1);
  vectorld_free(ld);
  vectorll_free(ll);
  arrays_free(as);
  array2s_free(a2);
  matrixn_free(m);
  matrixn_free(m2);
}

}  // namespace
