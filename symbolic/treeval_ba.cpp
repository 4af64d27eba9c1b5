// treeval_ba: evaluation of trees whose febasis leaves stand for the trial functions. Every
// node yields a basis vector: entry j is the node's value with trial function j put in place
// of the basis leaves, or one scalar when the node does not depend on them. Each operator
// is therefore the point evaluator's own rule applied entry by entry, scalars standing for
// every entry. Untraced kernel: it runs for every node at every quadrature point.
#include <cmath>
#include <cstdio>

#include "runtime/debug.h"
#include "runtime/vem.h"
#include "symbolic/simptree.h"
#include "symbolic/symdat.h"
#include "symbolic/treeval_cell.h"
#include "symbolic/treeval_impl.h"

namespace {

constexpr int nmax = basisfun_max_functions;

uint64_t visits = 0;

struct ba_ctx {
  pde* problem;
  treeval_point& pt;
  basisfun_code code;         // of the trial functions
  uint16_t n;                 // their count
  const quature_table* rows;  // the trial code's table at the point, or null
};

// A vector-valued node: three components of one count.
struct bvec {
  uint16_t k = 1;
  double v[3][nmax] = {};
};

uint16_t ba(ba_ctx& c, double* r, const trees* t);
uint8_t vec_ba(ba_ctx& c, bvec& r, const trees* t);

// A scalar entry stands for all k.
void widen(double* v, uint16_t from, uint16_t k) {
  if (from == 1)
    for (int j = 1; j < k; ++j) v[j] = v[0];
}

void widen(bvec& a, uint16_t k) {
  for (double* v : a.v) widen(v, a.k, k);
  a.k = k;
}

uint16_t wider(uint16_t a, uint16_t b) { return a > b ? a : b; }

// The trial functions, or the derivative the leaf's label names, at the point: from the
// basis table at a quadrature point, else from the basis at the local coordinates.
uint16_t trial(ba_ctx& c, double* r, const trees* t) {
  const uint8_t* label = t->dlabel;
  if (c.code == basisfun_code::no_basis) {
    r[0] = label[0] == 0 ? 1 : 0;
    return 1;
  }
  if (c.pt.cell == nullptr) trapop(c.problem, t);
  elements_work& work = c.pt.cell->work;
  if (c.rows != nullptr && label[1] == 0) {
    const int row = c.pt.qpoint - 1;
    switch (label[0]) {
      case 0:
        for (int j = 0; j < c.n; ++j) r[j] = c.rows->values[row][j];
        return c.n;
      case 1: elements_basisx(r, c.code, c.rows->derivs[row], work); return c.n;
      case 2: elements_basisy(r, c.code, c.rows->derivs[row], work); return c.n;
      case 3: elements_basisz(r, c.code, c.rows->derivs[row], work); return c.n;
      default: break;
    }
  }
  elements_basis_sel(r, label, c.code, c.pt.local, work);
  return c.n;
}

uint16_t leaf_ba(ba_ctx& c, double* r, const trees* t) {
  switch (t->opcode) {
    case trees_op::febasis: return trial(c, r, t);
    case trees_op::param:
    case trees_op::stageparam:
      // Parameters are substituted before any tree reaches the integrands.
      if (FILE* d = debug_stream()) std::fprintf(d, "EVAL PARAM %d\n", t->index);
      trapop(c.problem, t);
    case trees_op::fargop:
    case trees_op::partfun: trapop(c.problem, t);
    default: r[0] = treeval_impl::leaf(c.problem, t, c.pt); return 1;
  }
}

uint16_t binary_ba(ba_ctx& c, double* r, const trees* t) {
  double b[nmax];
  const uint16_t ka = ba(c, r, t->slot[1]);
  const uint16_t kb = ba(c, b, t->slot[2]);
  pde* p = c.problem;
  if (ka == kb) {
    for (int j = 0; j < ka; ++j) r[j] = treeval_impl::binary_value(p, t, r[j], b[j]);
    return ka;
  }
  if (ka == 1) {
    const double a = r[0];
    for (int j = 0; j < kb; ++j) r[j] = treeval_impl::binary_value(p, t, a, b[j]);
    return kb;
  }
  if (kb == 1) {
    for (int j = 0; j < ka; ++j) r[j] = treeval_impl::binary_value(p, t, r[j], b[0]);
    return ka;
  }
  if (FILE* d = debug_stream()) std::fprintf(d, "BINOP: LEFT#=%d, RIGHT#=%d\n", ka, kb);
  trapmismatch(p, t, ka, kb);
}

// Shared values of scalar nodes: a scalar in the saved scalars with its vector slot marked
// empty (length 0), a basis vector in the vector slot, grown once to the largest count.
void store(ba_ctx& c, const trees* t, const double* r, uint16_t k) {
  vector2d& vectors = c.problem->sym->savedvec;
  if (k == 1) {
    *treeval_impl::saved_slot(c.problem, t, true) = r[0];
    if (t->index <= vectors.length) vectors(t->index).length = 0;
    return;
  }
  if (t->index < 1) trapop(c.problem, t);
  if (t->index > vectors.length) vector2d_resize(vectors, t->index, t->index);
  vectord& v = vectors(t->index);
  if (v.capacity < nmax) vectord_resize(v, k, nmax);
  v.length = k;
  for (int j = 0; j < k; ++j) v.data[j] = r[j];
}

uint16_t load(ba_ctx& c, const trees* t, double* r) {
  const vector2d& vectors = c.problem->sym->savedvec;
  if (t->index >= 1 && t->index <= vectors.length && vectors(t->index).length > 0) {
    const vectord& v = vectors(t->index);
    for (int j = 0; j < v.length; ++j) r[j] = v.data[j];
    return static_cast<uint16_t>(v.length);
  }
  r[0] = *treeval_impl::saved_slot(c.problem, t, false);
  return 1;
}

uint16_t special_ba(ba_ctx& c, double* r, const trees* t) {
  switch (t->opcode) {
    case trees_op::ifthen: {
      double cond[nmax];
      const uint16_t kc = ba(c, cond, t->slot[3]);
      if (kc == 1) return ba(c, r, cond[0] != 0 ? t->slot[1] : t->slot[2]);
      // The condition depends on the trial function: each entry takes its own branch.
      double b[nmax];
      widen(r, ba(c, r, t->slot[1]), kc);
      widen(b, ba(c, b, t->slot[2]), kc);
      for (int j = 0; j < kc; ++j)
        if (cond[j] == 0) r[j] = b[j];
      return kc;
    }
    case trees_op::subdef: {
      const uint16_t k = ba(c, r, t->slot[1]);
      store(c, t, r, k);
      return k;
    }
    case trees_op::subref: return load(c, t, r);
    default: trapop(c.problem, t);
  }
}

uint16_t vector_scalar_ba(ba_ctx& c, double* r, const trees* t) {
  bvec a, b;
  const int operands = treeval_impl::vector_operands(c.problem, t);
  if (vec_ba(c, a, t->slot[1]) != 1 && operands < 0) trapvector(c.problem, t);
  if (operands == 2) vec_ba(c, b, t->slot[2]);
  const uint16_t k = wider(a.k, b.k);
  widen(a, k);
  widen(b, k);
  for (int j = 0; j < k; ++j) {
    const double x[3] = {a.v[0][j], a.v[1][j], a.v[2][j]};
    const double y[3] = {b.v[0][j], b.v[1][j], b.v[2][j]};
    r[j] = treeval_impl::vector_value(c.problem, t, x, y, c.pt);
  }
  return k;
}

uint16_t ba(ba_ctx& c, double* r, const trees* t) {
  ++visits;
  if (t == nullptr) {
    r[0] = 0;  // an empty operand slot stands for zero
    return 1;
  }
  pde* p = c.problem;
  if (t->value_tag != trees_valuetag::scalar) trapscalar(p, t);
  switch (t->group) {
    case trees_group::leafop: return leaf_ba(c, r, t);
    case trees_group::unop: {
      const uint16_t k = ba(c, r, t->slot[1]);
      for (int j = 0; j < k; ++j) r[j] = treeval_impl::unary_value(p, t, r[j]);
      return k;
    }
    case trees_group::binop: return binary_ba(c, r, t);
    case trees_group::integrop:
      if (t->opcode != trees_op::integral && t->opcode != trees_op::bintegral) break;
      if ((t->dlabel[0] | t->dlabel[1] | t->dlabel[2] | t->dlabel[3]) != 0) {
        r[0] = 0;
        return 1;
      }
      return ba(c, r, t->slot[1]);
    case trees_group::derivop: break;
    // Differentiation refuses complex values, so they never hold a trial function.
    case trees_group::complexop: r[0] = treeval_impl::eval(p, t, c.pt); return 1;
    case trees_group::vectorop: return vector_scalar_ba(c, r, t);
    case trees_group::weirdop: return special_ba(c, r, t);
  }
  trapop(p, t);
}

// Both operands at the wider count.
void pair(ba_ctx& c, bvec& a, bvec& b, const trees* t, uint8_t tag_a, uint8_t tag_b) {
  if (vec_ba(c, a, t->slot[1]) != tag_a || vec_ba(c, b, t->slot[2]) != tag_b) trapop(c.problem, t);
  const uint16_t k = wider(a.k, b.k);
  widen(a, k);
  widen(b, k);
}

uint8_t vec_ba(ba_ctx& c, bvec& r, const trees* t) {
  if (t == nullptr) return 0;
  pde* p = c.problem;
  if (t->value_tag == trees_valuetag::scalar) {
    r.k = ba(c, r.v[0], t);
    for (int j = 0; j < r.k; ++j) r.v[1][j] = r.v[2][j] = 0;
    return 0;
  }
  if (t->value_tag != trees_valuetag::vector) trapop(p, t);
  switch (t->opcode) {
    case trees_op::negateop:
    case trees_op::passive:
      if (vec_ba(c, r, t->slot[1]) != 1) trapop(p, t);
      if (t->opcode == trees_op::negateop)
        for (double* v : r.v)
          for (int j = 0; j < r.k; ++j) v[j] = -v[j];
      return 1;
    case trees_op::mulop: {
      bvec a, b;
      const uint8_t ta = vec_ba(c, a, t->slot[1]);
      const uint8_t tb = vec_ba(c, b, t->slot[2]);
      if (ta == tb) trapop(p, t);
      bvec& v = ta == 1 ? a : b;
      bvec& s = ta == 1 ? b : a;
      const uint16_t k = wider(a.k, b.k);
      widen(v, k);
      widen(s.v[0], s.k, k);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < k; ++j) r.v[i][j] = v.v[i][j] * s.v[0][j];
      r.k = k;
      return 1;
    }
    case trees_op::divop: {
      bvec b;
      pair(c, r, b, t, 1, 0);
      for (int j = 0; j < r.k; ++j) {
        double m = 0;
        for (const double* v : r.v) m = std::fmax(m, std::fabs(v[j]));
        if (m == 0) continue;  // a zero vector stays zero, as 0 / x is 0
        if (simptree_divide_fails(m, b.v[0][j])) treeval_impl::divide_by_zero(p, t);
        const double q = 1 / b.v[0][j];
        for (double* v : r.v) v[j] *= q;
      }
      return 1;
    }
    case trees_op::addop:
    case trees_op::subop: {
      bvec b;
      pair(c, r, b, t, 1, 1);
      const bool add = t->opcode == trees_op::addop;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < r.k; ++j)
          r.v[i][j] = add ? r.v[i][j] + b.v[i][j] : r.v[i][j] - b.v[i][j];
      return 1;
    }
    case trees_op::vector: {
      uint16_t k[3] = {ba(c, r.v[0], t->slot[1]), ba(c, r.v[1], t->slot[2]), 1};
      if (t->nargs >= 3)
        k[2] = ba(c, r.v[2], t->slot[3]);
      else
        r.v[2][0] = 0;
      r.k = wider(k[0], wider(k[1], k[2]));
      for (int i = 0; i < 3; ++i) widen(r.v[i], k[i], r.k);
      return 1;
    }
    case trees_op::ifthen: {
      double cond[nmax];
      const uint16_t kc = ba(c, cond, t->slot[3]);
      if (kc == 1) {
        if (vec_ba(c, r, cond[0] != 0 ? t->slot[1] : t->slot[2]) != 1) trapop(p, t);
        return 1;
      }
      bvec b;
      pair(c, r, b, t, 1, 1);
      widen(r, kc);
      widen(b, kc);
      for (int j = 0; j < kc; ++j)
        if (cond[j] == 0)
          for (int i = 0; i < 3; ++i) r.v[i][j] = b.v[i][j];
      return 1;
    }
    case trees_op::subdef:
      if (vec_ba(c, r, t->slot[1]) != 1) trapop(p, t);
      // Only a value free of the trial function fits the point evaluator's slot; the
      // references to one that is not evaluate the shared node again.
      if (r.k == 1) {
        double* s = treeval_impl::saved_vector(p, t, true);
        for (int i = 0; i < 3; ++i) s[i] = r.v[i][0];
      }
      return 1;
    case trees_op::subref:
      if (t->slot[1] != nullptr) {
        if (vec_ba(c, r, t->slot[1]) != 1) trapop(p, t);
        return 1;
      }
      {
        const double* s = treeval_impl::saved_vector(p, t, false);
        r.k = 1;
        for (int i = 0; i < 3; ++i) r.v[i][0] = s[i];
      }
      return 1;
    default: trapop(p, t);  // parameters are substituted before the integrands
  }
}

ba_ctx context(pde* problem, treeval_point& point, basisfun_code code) {
  const uint16_t n = basisfun_known(code) ? basisfun_functions[basisfun_index(code)] : 0;
  if (n == 0) vem_fatal_in("UNKNOWN BASIS", "treeval_eval_ba");
  return ba_ctx{problem, point, code, n, treeval_impl::rows_of(problem, point, code)};
}

}  // namespace

uint16_t treeval_eval_ba(pde* problem, double* result, const trees* tree, treeval_point& point,
                         basisfun_code code) {
  treeval_impl::evaluation guard;
  ba_ctx c = context(problem, point, code);
  return ba(c, result, tree);
}

uint16_t vscalar_ba(pde* problem, double* result, const trees* tree, treeval_point& point,
                    basisfun_code code) {
  treeval_impl::evaluation guard;
  ba_ctx c = context(problem, point, code);
  return vector_scalar_ba(c, result, tree);
}

uint64_t treeval_ba_count() { return visits; }
