// bigmatx: node-major layout of the global matrix from the node pattern, and block moves.
// The rows it builds are ascending, so the matrix's searches apply to them.
#include "linalg/bigmatx.h"

#include <string>

#include "runtime/vem.h"

// Builds the global sparse matrix row by row from a node pattern and then moves element blocks
// into it. bigmatx_replicate records each global row number in the map while it lays out the zero
// entries, so it comes before the block moves that read both. Copying and adding share the loop in
// move_block and differ only in the action passed for each translated entry.
int bigmatx_register() {
  VEM_TRACE("bigmatx");
  return 0;
}

void bigmatx_resize(bigmatx& map, const vectorl& lengths) {
  VEM_TRACE("bigmatx_resize_0");
  vector2l_resize(map, lengths.length, lengths.length);
  for (int32_t j = 1; j <= lengths.length; ++j) vectorl_resize(map(j), lengths(j), lengths(j));
}

void bigmatx_replicate(bigmatx& map, sparsemx& big, const sparsemx& pattern,
                       const vectorl& renumber, int32_t nvar, int32_t extra) {
  VEM_TRACE("bigmatx_replicate_0");
  int32_t nodes = pattern.length;
  // Storage only grows: a longer map or matrix from an earlier call keeps its surplus lists and
  // rows.
  if (map.length < nvar) vector2l_resize(map, nvar, nvar);
  for (int32_t k = 1; k <= nvar; ++k)
    if (map(k).length < nodes) vectorl_resize(map(k), nodes, nodes);
  // Widened before multiplying, so the range test sees the true product.
  int64_t rows = static_cast<int64_t>(nodes) * nvar;
  if (rows > INT32_MAX) vem_fatal_here("COUNT MISMATCH");
  if (big.length < rows)
    sparsemx_resize(big, static_cast<int32_t>(rows), static_cast<int32_t>(rows));
  int32_t g = 0;
  for (int32_t i = 1; i <= nodes; ++i) {
    const vectorld& pr = pattern.row(i);
    int32_t node = renumber.length > 0 ? renumber(i) : i;
    int32_t len = pr.length * nvar;
    for (int32_t k = 1; k <= nvar; ++k) {
      ++g;
      // The map is indexed by node, while rows and columns follow positions. With nvar 2, position
      // 3 owns rows 5 and 6, and pattern column 4 becomes columns 7 and 8.
      map(k)(node) = g;
      vectorld& row = big.row(g);
      if (row.capacity < len + extra) vectorld_resize(row, len, len + extra);
      int32_t written = 0;
      // Variables run inside pattern entries; swapping the loops would break the ascending column
      // order.
      for (int32_t e = 0; e < pr.length; ++e)
        for (int32_t v = 1; v <= nvar; ++v) {
          row.indices[written] = (pr.indices[e] - 1) * nvar + v;
          row.values[written] = 0.0;
          ++written;
        }
      row.length = written;
      if (written != len) vem_fatal_here("COUNT MISMATCH");
    }
  }
}

// Only the block numbers are checked here; the block's own indices must fit the two chosen lists.
template <class Put>
static void move_block(const bigmatx& map, int32_t row_block, int32_t col_block,
                       const sparsemx& block, Put put) {
  if (row_block < 1 || row_block > map.length) vem_fatal_here("BLOCK ROW RANGE");
  if (col_block < 1 || col_block > map.length) vem_fatal_here("BLOCK COLUMN RANGE");
  const vectorl& rows = map(row_block);
  const vectorl& cols = map(col_block);
  for (int32_t i = 1; i <= block.length; ++i) {
    const vectorld& r = block.row(i);
    for (int32_t k = 1; k <= r.length; ++k) put(rows(i), cols(r.index(k)), r.value(k));
  }
}

void bigmatx_copyto(const bigmatx& map, sparsemx& big, int32_t row_block, int32_t col_block,
                    const sparsemx& block) {
  VEM_TRACE("bigmatx_copyto_0");
  move_block(map, row_block, col_block, block, [&big](int32_t i, int32_t j, double v) {
    // Position 0 means the row has no such column.
    int32_t at = sparsemx_position(big, i, j);
    if (at == 0)
      vem_fatal_here("BLOCK ENTRY ABSENT AT ROW " + std::to_string(i) + " COLUMN " +
                     std::to_string(j));
    big.row(i).value(at) = v;
  });
}

void bigmatx_addto(const bigmatx& map, sparsemx& big, int32_t row_block, int32_t col_block,
                   const sparsemx& block) {
  VEM_TRACE("bigmatx_addto_0");
  move_block(map, row_block, col_block, block,
             [&big](int32_t i, int32_t j, double v) { sparsemx_addto(big, i, j, v); });
}
