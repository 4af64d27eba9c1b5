// loading: the layout of a problem's global system. Places every unknown (node-major blocks
// of the nodal fields, then one global unknown per SCALAR variable and per constraint),
// builds the node link matrix and the global pattern, and scatters element blocks into
// node-indexed sparse blocks for the assemblies.
#pragma once

#include <cstdint>

#include "containers/vectord.h"
#include "linalg/sparsemx.h"
#include "problem/pdedat.h"

struct meshes;
struct elements_context;
struct treeval_point;

// Where the layout keeps its records in the problem: the count vector (nvars + 1 entries:
// nnodes per nodal field, 1 per SCALAR variable, the constraint count last), the node order
// (position -> node) and node position (node -> position), both empty without renumbering;
// the unknown maps are pde::mnest, the link matrix pde::sparse.link, the global matrix
// pde::sparse.jacobian.
// loading_cells holds the cell positions of loading_cell_positions.
enum : uint8_t { loading_counts = 0, loading_order = 1, loading_position = 2, loading_cells = 3 };

// The whole layout step for the problem's current mesh; solver kind 1 steady, 2 time
// dependent, 3 eigenvalue.
void loading_map_matrix(pde* problem, int solver_kind);
// Row i: the ascending numbers of the nodes sharing a cell with node i (i included); a dead
// node has only itself; a periodic image couples with all its partner couples with.
void loading_link_matrix(pde* problem, sparsemx& link, int32_t nnodes, uint8_t basis);
// Node unknowns nf * nnodes; the global unknown of SCALAR variable s (1 .. nscalar) and of
// constraint g follow in that order.
int32_t loading_node_unknowns(const pde* problem);
int32_t loading_scalar_unknown(const pde* problem, int32_t s);
int32_t loading_constraint_unknown(const pde* problem, int32_t g);
// Adds the row-major element values (rows x columns) at the rows and columns named by the
// node numbers of the context's slots; returns the count added. An entry the pattern lacks
// writes its row to the debug file and ends in the fatal "MISSING ELEMENT".
int32_t loading_load_cell_block(sparsemx& block, int32_t rows, int32_t columns,
                                const elements_context& cell, const double* values);
// Per cell c and pair of its slots (a, b), entry (c - 1) n^2 + a n + b + 1 for n nodes per
// cell: the position in the global row of the first field at slot a's node of the column
// of the first field at slot b's node (0 for a cell out of use). The other fields of the
// two nodes follow it in the row, field by field. Found once per layout on first use.
const vectorl& loading_cell_positions(pde* problem);
// m(i, j) += v by binary search in row i; an entry the pattern lacks is "MISSING ELEMENT".
void loading_add_entry(sparsemx& m, int32_t i, int32_t j, double v);
int32_t loading_load_cell_row(sparsemx& m, int32_t row, int32_t count, const elements_context& cell,
                              const double* values);
// Four random probes of M x against M^T x, scaled by 1/sqrt|s| per field (1 where s is 0).
bool loading_check_symmetry(const sparsemx& m, const vectord& scale, double tolerance,
                            int32_t blocks);
// Entries 1 .. nb of each of the first `blocks` blocks times d(1 .. nb); the rest unchanged.
void escale(vectord& v, const vectord& d, int32_t nb, int32_t blocks);
// Places the point at the node, in its cell of the greatest region (region 0) or the last
// cell of the given region; the cell's number, 0 (point untouched) when none holds the node.
int32_t loading_localize_node(treeval_point& point, const meshes& mesh, int32_t node,
                              uint16_t region);

int loading_register();
