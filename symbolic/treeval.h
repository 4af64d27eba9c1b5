// treeval: evaluation of trees at a point of the mesh, with its cell, the nodal values of
// the variables, the problem's definitions, saved subexpressions and function frames.
// One evaluation runs at a time: the evaluator keeps module state.
#pragma once

#include <cstdint>

#include "containers/vector2d.h"
#include "fem/basisfun.h"
#include "fem/elements.h"
#include "fem/quature.h"
#include "problem/pdedat.h"
#include "symbolic/trees.h"
#include "symbolic/treeval_context.h"

// The point every tree is evaluated against, filled by the caller. Its first seven reals
// are laid out as the coordinate point of simptree (x, y, z, the normal, t).
struct treeval_point {
  double x, y, z;
  double normal[3];  // read only at a volume point (side 0)
  double t;
  double local[5];         // barycentric coordinates in the cell
  elements_context* cell;  // region, node numbers and geometry of the point's cell
  const vector2d* values;  // nodal values of the variables: values(k)(node)
  const vector2d* dots;    // their time derivatives, same form
  uint8_t side;            // 0 a volume point, else the cell side the point lies on
  uint8_t qpoint;          // 1-based quadrature point, 0 when none
  basisfun_code basis;     // code of febasis leaves
};

constexpr int treeval_max_calls = 10;  // nested function-parameter calls

// A null tree gives 0. Every error found in the tree is a script error at the node.
double treeval_eval(pde* problem, const trees* tree, treeval_point& point);
// The scalar-valued operators of the vector group.
double vscalar(pde* problem, const trees* tree, treeval_point& point);
// Writes a vector tree's value into result (x, y, z) and returns its value tag: 1 for a
// vector, 0 for a scalar (result = value, 0, 0). A null tree returns 0, result untouched.
uint8_t treeval_eval_vec(pde* problem, double result[3], const trees* tree, treeval_point& point);
// Writes a complex tree's value (real, imaginary) and returns its tag (2); null gives 0.
uint8_t treeval_eval_complex(pde* problem, double result[2], const trees* tree,
                             treeval_point& point);
// Places at at the point whose coordinates the children of the pointval node give at point,
// with point's nodal values and the problem's time, in the cell record at.cell refers to
// (which the caller owns): true when a cell of the context's mesh holds the point within
// the tolerance 0.01, which fills at's local coordinates and cell record; false for none,
// also for a context without a mesh or a finder.
bool treeval_locate(pde* problem, const treeval_context& where, const trees* coords,
                    treeval_point& point, treeval_point& at);
// The tree at the point treeval_locate finds; 0 when the point lies in no cell.
double treeval_evalat(pde* problem, const treeval_context& where, const trees* tree,
                      const trees* coords, treeval_point& point);
// 0 none; 1 to 4 x, y, z, t; 5 to 99 variable key - 4; 100 and above parameter key - 100.
double coord_key(pde* problem, uint16_t key, treeval_point& point);
double eval_table(pde* problem, const trees* node, treeval_point& point);
// The transferred field at the point, looked up in its entry's mesh by the entry's locator;
// 1e300 outside the transfer mesh and for an entry without a mesh or a locator.
double eval_xfer(pde* problem, const trees* node, treeval_point& point);
// The test-function values (no derivative in label) or their global first derivatives
// (label[0] 1 to 3) at the point's quadrature row of quad; returns the count written.
uint16_t basis_tab(double* result, const uint8_t label[4], basisfun_code code, treeval_point& point,
                   const quature_table& quad);

// Traps at a node: script errors at its position, never returning.
[[noreturn]] void trapop(pde* problem, const trees* node);
[[noreturn]] void traparg(pde* problem, const trees* node);
[[noreturn]] void trapscalar(pde* problem, const trees* node);
[[noreturn]] void trapvector(pde* problem, const trees* node);
[[noreturn]] void bad_normal(pde* problem, const trees* node);
[[noreturn]] void bad_fit(pde* problem, const trees* node);
[[noreturn]] void bad_global(pde* problem, const trees* node);
[[noreturn]] void trapmismatch(pde* problem, const trees* node, int left, int right);
// A leaf whose value lives in a cell, at a point that has none.
[[noreturn]] void trappoint(pde* problem, const trees* node);

// The first leaf of the tree whose value needs the cell of a point (a field's nodal values
// or derivatives, a fitted or saved field, the cell's Jacobian, a table of a field), null
// for none: only a tree without one has a value for the problem as a whole. SCALAR
// unknowns and the global values (integrals, extrema, point values) need no cell.
const trees* treeval_cell_leaf(const pde* problem, const trees* tree);

// Evaluations under way and open function calls: both 0 at rest, also after an error.
int32_t treeval_depth();
int32_t treeval_calls();

int treeval_register();
