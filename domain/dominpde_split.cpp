// dominpde: the boundary graph made clean for meshing: edges split at the joints on them and
// at their crossings, repeated edges merged with their conditions.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "domain/dominpde.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "runtime/vem_scope.h"
#include "symbolic/symdat.h"

// Cuts edges at the joints and crossings on them, folds repeated edges into one, and drops edges
// whose ends coincide. Loops hold edge numbers with a sign for direction and periodic records hold
// them without, so a change to the edge table has to be carried into these lists. Splitting deals
// with joints already on edges first, then cuts one crossing pair at a time and starts again until
// no pair is left to cut. Merging compares each edge with the later ones and passes a repeat to
// dominpde_replace_edge, which joins the conditions before the number disappears.
static uint16_t edge_number(int32_t signed_edge) {
  return static_cast<uint16_t>(std::abs(signed_edge));
}

// Entry i moves to i + 1 and v takes position i.
static void insert_entry(vectori& v, int32_t i, int16_t value) {
  // Grows the list by one and then shifts from the end down, so no entry is overwritten before it
  // has moved. Putting 9 at position 2 of 5, 7 gives 5, 9, 7.
  vectori_one_more(v, 0);
  for (int32_t k = v.length; k > i; --k) v(k) = v(k - 1);
  v(i) = value;
}

static void remove_entry(vectori& v, int32_t i) {
  for (int32_t k = i; k < v.length; ++k) v(k) = v(k + 1);
  vectori_resize(v, v.length - 1, v.capacity);
}

// Entries naming edges above e move down by one, keeping their sign.
static void renumber_above(vectori& v, uint16_t e) {
  for (int32_t i = 1; i <= v.length; ++i) {
    // With e = 3, 5 becomes 4, -5 becomes -4 and 2 stays. An entry equal to e is left alone, so
    // callers replace or remove those first.
    int32_t x = v(i);
    if (std::abs(x) > e) v(i) = static_cast<int16_t>(x > 0 ? x - 1 : x + 1);
  }
}

uint16_t dominpde_split_edge(domain& d, uint16_t k, uint16_t j) {
  VEM_TRACE("dominpde_split_edge_0");
  uint16_t n = edges_split(d.edges, k, d.joints, j, d.bound);
  for (int32_t l = 1; l <= d.loops.count; ++l) {
    vectori& v = d.loops(l).edges;
    // Walking backwards keeps the positions still to be visited in place and never meets the new
    // entry. Splitting edge 7 into 9 and 7 turns the loop 4, 7, 2 into 4, 9, 7, 2.
    for (int32_t i = v.length; i >= 1; --i)
      if (edge_number(v(i)) == k) insert_entry(v, i, static_cast<int16_t>(n));
  }
  // Both references are taken after edges_split, which changes the table they point into.
  edge& head = d.edges(n);
  const edge& rest = d.edges(k);
  head.bc = rest.bc;
  vectorn_copyto(head.layer_bc, rest.layer_bc);
  if (uint16_t p = rest.periodic; p != 0) {
    head.periodic = p;
    // The new part joins the record's list, so that dominpde_periodic_edges finds images for both
    // parts.
    vectorn_one_more(d.periodics(p).edges, n);
    joint& jt = d.joints(j);
    if (jt.periodic == 0)
      jt.periodic = p;
    else if (jt.periodic != p)
      pdedat_exec_err("Intersecting Periodic Boundaries");
  }
  return n;
}

static pointd at(const domain& d, uint16_t j) { return pointd{d.joints(j).x, d.joints(j).y}; }

static bool plane_shape(const edge& e) {
  return e.shape == edges_line || e.shape == edges_arc || e.shape == edges_erc ||
         e.shape == edges_eqn;
}

// Splits every edge at each joint inside it; the edge count is read afresh, so the new
// halves are visited too.
static void split_at_joints(domain& d) {
  double tol = d.bound.tolerance;
  pointd foot{};
  for (int32_t j = 1; j <= d.joints.count; ++j) {
    pointd p = at(d, static_cast<uint16_t>(j));
    for (int32_t k = 1; k <= d.edges.count; ++k) {
      const edge& e = d.edges(k);
      // A joint cannot split an edge it already ends, and an edge lacking an end joint has no
      // points to measure from.
      if (e.from == j || e.to == j || e.from == 0 || e.to == 0 || !plane_shape(e)) continue;
      if (edges_edge_distance(e, d.joints, p, foot, tol) >= tol) continue;
      // A foot this close to an end would cut off a piece no longer than the tolerance. With a
      // tolerance of 0.01, a foot 0.008 from the from-joint is passed over.
      if (pointd_distance(foot, at(d, e.from)) <= tol || pointd_distance(foot, at(d, e.to)) <= tol)
        continue;
      dominpde_split_edge(d, static_cast<uint16_t>(k), static_cast<uint16_t>(j));
    }
  }
}

static double larger_radius(const edge& e) {
  return std::fmax(std::fabs(e.arc.a), std::fabs(e.arc.b));
}

// The first crossing of edges a and b, the way the pair is tested.
static bool find_crossing(const domain& d, const edge& a, const edge& b, pointd& out) {
  pointd_list& list = edges_crossing_list();
  int32_t n = 0;
  // If either edge is a line, it is given as a pair of points and the other as the curve to cross;
  // only two curves need the arc routine.
  if (a.shape == edges_line) {
    n = edges_cross_edge(list, b, d.joints, at(d, a.from), at(d, a.to), 0.001);
  } else if (b.shape == edges_line) {
    n = edges_cross_edge(list, a, d.joints, at(d, b.from), at(d, b.to), 0.001);
  } else {
    // Curves whose centres are too far apart are ruled out cheaply: with centres 10 apart and
    // larger radii 3 and 4, 10 exceeds 7 and they cannot meet.
    if ((a.shape == edges_arc || a.shape == edges_erc) &&
        (b.shape == edges_arc || b.shape == edges_erc) &&
        std::hypot(a.arc.cx - b.arc.cx, a.arc.cy - b.arc.cy) > larger_radius(a) + larger_radius(b))
      return false;
    n = edges_cross_arc_arc(list, a, b, d.joints, 0.001);
  }
  if (n == 0) return false;
  out = list(1);
  return true;
}

// Splits the first crossing pair at its crossing; false when no pair crosses. A crossing at
// an end joint of both edges splits nothing and is passed over.
static bool split_at_crossing(domain& d) {
  for (int32_t i = 1; i <= d.edges.count; ++i) {
    for (int32_t k = i + 1; k <= d.edges.count; ++k) {
      const edge& a = d.edges(i);
      const edge& b = d.edges(k);
      if (!plane_shape(a) || !plane_shape(b)) continue;
      // Edges sharing both end joints are not tested against each other; repeats among them are
      // left to dominpde_merge_edges.
      if ((a.from == b.from && a.to == b.to) || (a.from == b.to && a.to == b.from)) continue;
      pointd c{};
      if (!find_crossing(d, a, b, c)) continue;
      uint16_t j = joints_make_joint(d.joints, c.x, c.y, d.bound);
      // Looked up again after the joint is made. Where one edge ends on the inside of the other, j
      // is an end of the first, and only the second is split.
      const edge& a2 = d.edges(i);
      const edge& b2 = d.edges(k);
      bool in_a = j != a2.from && j != a2.to, in_b = j != b2.from && j != b2.to;
      if (!in_a && !in_b) continue;
      if (in_b) dominpde_split_edge(d, static_cast<uint16_t>(k), j);
      if (in_a) dominpde_split_edge(d, static_cast<uint16_t>(i), j);
      // The table has changed, so the scan stops here and the caller starts a fresh one.
      return true;
    }
  }
  return false;
}

void dominpde_split_edges(domain& d) {
  VEM_TRACE("dominpde_split_edges_0");
  int32_t passes = 0;
  // Only passes that split something are counted; the final pass that finds nothing is not.
  auto count = [&] {
    if (++passes > dominpde_split_passes) vem_fatal_here("SPLITTING DOES NOT END");
  };
  split_at_joints(d);
  while (split_at_crossing(d)) count();
}

// ---- Merging ----------------------------------------------------------------------------

static bcs& conditions(pde* problem) { return problem->sym->defs->conditions; }

static void bc_conflict(pde* problem, const edge& a, const edge& b, const char* layer_text,
                        int32_t layer, uint16_t bcode, uint16_t acode) {
  if (FILE* out = debug_stream()) {
    if (layer_text == nullptr)
      std::fprintf(out, "BC Conflict Edges (%d,%d) BCINDEX %d::%d  Locator=(%d,%d,%d)\n", b.number,
                   a.number, bcode, acode, a.position.file, a.position.line, a.position.column);
    else
      std::fprintf(out, "BC Conflict Edges (%d,%d) LAYER %d BCINDEX %d::%d  Locator=(%d,%d,%d)\n",
                   b.number, a.number, layer, bcode, acode, a.position.file, a.position.line,
                   a.position.column);
    std::fprintf(out, "GPDE=%x \n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(problem)));
  }
  // The position is that of a, the edge about to be dropped, not of the one that is kept.
  pdedat_parse_err(problem, a.position, "Multiple BC's Declared");
}

using work_scope = vem_scope<vectorn, vectorn_free>;

// b's code after a's combination is merged into a copy of b's; a conflict is reported.
static uint16_t merged_code(pde* problem, const edge& a, const edge& b, uint16_t acode,
                            uint16_t bcode, int32_t layer) {
  // Code 0 means no condition, so when one side has none or both agree, no table work is needed.
  if (acode == 0 || acode == bcode) return bcode;
  if (bcode == 0) return acode;
  bcs& table = conditions(problem);
  vectorn work{};
  work_scope hold(work);
  // The merge works on a copy because other edges may carry the same code; changing the stored
  // combination would change their conditions too.
  vectorn_copyto(work, table.codes(bcode));
  if (bcs_merge_bctags(table, work, table.codes(acode)) != 0)
    bc_conflict(problem, a, b, layer > 0 ? "LAYER" : nullptr, layer, bcode, acode);
  return bcs_make_bctag(table, work);
}

// The signs matter only for loop entries; the table is indexed by the bare numbers. The condition
// codes are joined first, while both edges still exist.
void dominpde_replace_edge(pde* problem, domain& d, int16_t old_edge, int16_t new_edge) {
  VEM_TRACE("dominpde_replace_edge_0");
  uint16_t ka = edge_number(old_edge), kb = edge_number(new_edge);
  {
    edge& a = d.edges(ka);
    edge& b = d.edges(kb);
    b.bc = merged_code(problem, a, b, a.bc, b.bc, 0);
    if (b.spacing == 0)
      b.spacing = a.spacing;
    else if (a.spacing > 0)
      pdedat_parse_err(problem, a.position, "Multiple Node Spacing Definitions");
    if (b.layer_bc.length == 0) {
      vectorn_copyto(b.layer_bc, a.layer_bc);
    } else {
      // Layer codes are not combined: two different nonzero codes for one layer are a conflict.
      // Codes 3, 0, 5 folded into 3, 4 give 3, 4, 5, the shorter list being extended with 0 as
      // needed.
      for (int32_t l = 1; l <= a.layer_bc.length; ++l) {
        if (l > b.layer_bc.length) vectorn_one_more(b.layer_bc, 0);
        uint16_t ac = a.layer_bc(l), bc = b.layer_bc(l);
        if (ac == 0) continue;
        if (bc == 0)
          b.layer_bc(l) = ac;
        else if (bc != ac)
          bc_conflict(problem, a, b, "LAYER", l, bc, ac);
      }
    }
    if (a.periodic > b.periodic) b.periodic = a.periodic;
  }
  // Entries are renamed before the numbers above ka move down; otherwise the next edge, renumbered
  // to ka, would be mistaken for the old one. Folding 5 into -2 turns 5 into -2 and 6 into 5.
  for (int32_t l = 1; l <= d.loops.count; ++l) {
    vectori& v = d.loops(l).edges;
    for (int32_t i = 1; i <= v.length; ++i)
      if (edge_number(v(i)) == ka) v(i) = new_edge;
    renumber_above(v, ka);
  }
  for (int32_t p = 1; p <= d.periodics.count; ++p) {
    vectorn& v = d.periodics(p).edges;
    for (int32_t i = 1; i <= v.length; ++i) {
      if (v(i) == ka)
        v(i) = kb;
      else if (v(i) > ka)
        v(i) = static_cast<uint16_t>(v(i) - 1);
    }
  }
  // Comes last, since the steps above rely on the old numbering.
  edges_delete_edge(d.edges, ka);
}

static bool is_arc(const edge& e) { return e.shape == edges_arc || e.shape == edges_erc; }

// +1 when j repeats i in its direction, -1 the other way, 0 when it does not repeat i.
static int match(const domain& d, const edge& i, const edge& j) {
  // A line can repeat only a line, while plain and elliptic arcs are compared with each other.
  if (i.shape == edges_line ? j.shape != edges_line : !(is_arc(i) && is_arc(j))) return 0;
  int sense = i.from == j.from && i.to == j.to ? 1 : (i.from == j.to && i.to == j.from ? -1 : 0);
  if (sense == 0 || i.shape == edges_line) return sense;
  double tol = d.bound.tolerance;
  // Arcs between the same joints may bulge differently, so their centres must agree within the
  // tolerance in x and in y.
  bool centre = std::fabs(i.arc.cx - j.arc.cx) < tol && std::fabs(i.arc.cy - j.arc.cy) < tol;
  return centre ? sense : 0;
}

void dominpde_merge_edges(pde* problem, domain& d) {
  VEM_TRACE("dominpde_merge_edges_0");
  // i moves on only when nothing was folded, so an edge given three times is folded twice. If 2, 5
  // and 6 are the same line, 5 goes into 2, 6 becomes 5, and the next round folds that too. Each
  // fold shortens the table, so the loop ends.
  for (int32_t i = 1; i < d.edges.count;) {
    if (d.edges(i).shape != edges_line && !is_arc(d.edges(i))) {
      ++i;
      continue;
    }
    bool folded = false;
    for (int32_t j = i + 1; j <= d.edges.count && !folded; ++j) {
      int sense = match(d, d.edges(i), d.edges(j));
      if (sense == 0) continue;
      dominpde_replace_edge(problem, d, static_cast<int16_t>(j), static_cast<int16_t>(sense * i));
      folded = true;
    }
    if (!folded) ++i;
  }
}

void dominpde_delete_edge(domain& d, int16_t e) {
  VEM_TRACE("dominpde_delete_edge_0");
  uint16_t k = edge_number(e);
  for (int32_t l = 1; l <= d.loops.count; ++l) {
    vectori& v = d.loops(l).edges;
    // After a removal the next entry has moved into position i, so i must not advance.
    for (int32_t i = 1; i <= v.length;) {
      if (edge_number(v(i)) == k)
        remove_entry(v, i);
      else
        ++i;
    }
    renumber_above(v, k);
  }
  edges_delete_edge(d.edges, k);
}

void dominpde_delete_edges(domain& d) {
  VEM_TRACE("dominpde_delete_edges_0");
  // Runs downwards because a deletion moves the higher edges down by one. Going up, deleting 4
  // would make 5 the new 4 and it would be skipped.
  for (int32_t k = d.edges.count; k >= 1; --k) {
    const edge& e = d.edges(k);
    if (e.from == 0 || e.to == 0) continue;
    // An edge that starts and ends at the same joint has distance 0, so it goes as well whenever
    // the tolerance is positive.
    if (pointd_distance(at(d, e.from), at(d, e.to)) < d.bound.tolerance)
      dominpde_delete_edge(d, static_cast<int16_t>(k));
  }
}
