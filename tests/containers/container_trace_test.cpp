// Trace names of the container operations, read from the allocation trace: each block
// records the innermost names on the stack, so a growth shows the chain that caused it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "containers/array3s.h"
#include "containers/matrixn.h"
#include "containers/vector2d.h"
#include "containers/vectorb.h"
#include "containers/vectord.h"
#include "containers/vectorl.h"
#include "containers/vectorld.h"
#include "containers/vectorn.h"
#include "containers/vectors.h"
#include "containers/vectort.h"
#include "runtime/vem_alloc.h"
#include "test_support.h"

namespace {

// The allocation trace is process-wide: on for the life of the object only.
struct memtrace_scope {
  memtrace_scope() { vem_set_memtrace(true); }
  ~memtrace_scope() { vem_set_memtrace(false); }
};

// The names recorded for the newest live block, innermost first: "a < b < c".
std::string newest_chain(const std::string& listing) {
  size_t at = listing.find("ALLOCATED IN ");
  if (at == std::string::npos) return "";
  at += 13;
  return listing.substr(at, listing.find('\n', at) - at);
}

struct chain_case {
  const char* what;
  std::function<void()> run, clean;
  std::string expect;  // the leading names of the chain
};

TEST(ContainerTrace, GrowthsCarryTheTraceNamesOfTheirOperations) {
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
  vectord_one_more(src2(1), 1.0);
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
      {"work loan", [&] { vector2d_get_work(pool, 5); },
       [&] { vectord_free(pool(1)); }, "vectord_resize_0 < vector2d_get_work_0"},
      {"array planes", [&] { array3s_new(a3, 1, 1, 1); }, [&] { array3s_free(a3); },
       "arrays_new_0 < array2s_new_1 < array3s_new_1"},
      {"integer matrix", [&] { matrixn_new(m, 2, 2); }, [&] { matrixn_free(m); },
       "matrixn_new_0"},
  };
  for (const auto& c : cases) {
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
    EXPECT_EQ(newest_chain(listing).substr(0, c.expect.size()), c.expect) << c.what;
  }
  vectord_free(d);
  vectors_free(s_src);
  vector2d_free(src2, 1);
  vector2d_free(pool, 1);
}

}  // namespace
