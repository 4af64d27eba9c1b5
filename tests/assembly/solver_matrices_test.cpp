// The solver's matrices in the problem record: clearing the problem frees each sparse matrix
// with its rows, and the banded matrix, and leaves the references null.
#include <gtest/gtest.h>

#include <string>

#include "assembly/sysdat.h"
#include "linalg/bandmxd.h"
#include "linalg/sparsemx.h"
#include "problem/pdedat.h"
#include "problem/problem_fixture.h"
#include "runtime/vem_alloc.h"

TEST_F(ProblemTable, ClearFreesTheSolverMatrices) {
  sysdat_register_part();
  pde* p = pdedat_new_pde((dir_ + "/solver.pde").c_str());
  ASSERT_NE(p, nullptr);
  int64_t before = vem_xmem;
  sparsemx** all[] = {&p->sys->sparse.link, &p->sys->sparse.jacobian, &p->sys->sparse.timemx,
                      &p->sys->sparse.mass, &p->sys->sparse.precon,   &p->sys->sparse.factors};
  int32_t rows = 3;
  for (sparsemx** m : all) {
    vem_alloc(*m, 1);
    sparsemx_resize(**m, rows, rows);
    for (int32_t i = 1; i <= rows; ++i) sparsemx_storex(**m, i, i, 1.0);
    ++rows;
  }
  vem_alloc(p->sys->band, 1);
  bandmxd_resize(*p->sys->band, 50, 5);
  EXPECT_GT(vem_xmem, before);
  pdedat_clear_pde(p);
  for (sparsemx** m : all) EXPECT_EQ(*m, nullptr);
  EXPECT_EQ(p->sys->band, nullptr);
  EXPECT_EQ(vem_xmem, before);
  pdedat_clear_pde(p);  // nothing left to free
  EXPECT_EQ(vem_xmem, before);
}
