// Fillets and bevels at the marked corners of a domain.
#include <cmath>

#include "domain/domain.h"
#include "domain/dominpde.h"
#include "mesh/mesher2.h"
#include "problem/pdedat.h"
#include "runtime/vem.h"

namespace {

enum : uint8_t { fillet_mark = 1, bevel_mark = 2 };

// How near the corner's cosine may come to 1 (no angle) or -1 (straight on) before the
// corner counts as degenerate.
constexpr double degenerate = 1e-9;

bool marked(const joint& j) { return j.kind == fillet_mark || j.kind == bevel_mark; }

// The point at arc length s from joint j along the edge, which ends at j (arriving) or
// starts there.
pointd from_joint(const domain& d, const edge& e, uint16_t j, double s) {
  pointd p{};
  edges_move_dist(e, d.joints, e.from == j ? s : e.length - s, p);
  return p;
}

// The joint at the far end of the edge from j.
uint16_t far_end(const edge& e, uint16_t j) { return e.from == j ? e.to : e.from; }

void round_corner(pde* problem, domain& d, uint16_t j) {
  const joint& corner = d.joints(j);
  const textloc at = corner.position;
  const uint8_t kind = corner.kind;
  if (corner.edges.length != 2) pdedat_parse_err(problem, at, "Can't Fillet a T-joint");
  uint16_t e1 = corner.edges(1), e2 = corner.edges(2);
  if (d.edges(e2).to == j && d.edges(e1).from == j)
    std::swap(e1, e2);
  else if (!(d.edges(e1).to == j && d.edges(e2).from == j))
    pdedat_parse_err(problem, at, "Confusing Fillet");
  const double size = corner.corner;
  const pointd c{corner.x, corner.y};
  double dist = size;
  pointd p1 = from_joint(d, d.edges(e1), j, dist), p2 = from_joint(d, d.edges(e2), j, dist);
  const double cosine = ((p1.x - c.x) * (p2.x - c.x) + (p1.y - c.y) * (p2.y - c.y)) / (size * size);
  if (cosine >= 1 - degenerate)
    pdedat_parse_err(problem, at,
                     kind == fillet_mark ? "Can't Fillet a corner of zero angle"
                                         : "Can't Bevel a corner of zero angle");
  if (kind == fillet_mark && cosine <= -1 + degenerate)
    pdedat_parse_err(problem, at, "Can't Fillet a joint where the edges run straight on");
  dist = kind == fillet_mark ? size / std::sqrt((1 - cosine) / (1 + cosine))
                             : size / (2 * std::sqrt((1 - cosine) * 0.5));
  // The cut must end inside both edges, and before the middle of an edge whose other end
  // is cut as well.
  for (uint16_t e : {e1, e2}) {
    const edge& ed = d.edges(e);
    const double room = marked(d.joints(far_end(ed, j))) ? 0.5 * ed.length : ed.length;
    if (dist >= room)
      pdedat_parse_err(problem, at,
                       kind == fillet_mark ? "Fillet too large: it reaches past the end of an edge"
                                           : "Bevel too large: it reaches past the end of an edge");
  }
  p1 = from_joint(d, d.edges(e1), j, dist);
  p2 = from_joint(d, d.edges(e2), j, dist);
  if (kind == fillet_mark) {
    // The arc of radius size must span the chord between the two new ends.
    const double h2 = 0.25 * pointd_distance2(p1, p2);
    if (h2 == 0 || size * size / h2 - 1 < -2 * std::fabs(d.bound.reltol))
      pdedat_parse_err(problem, at, "Can't build the Fillet arc between the cut ends");
  }
  d.edges(e1).length -= dist;
  d.edges(e2).length -= dist;
  d.joints(j).x = p1.x;
  d.joints(j).y = p1.y;
  const uint16_t n = joints_new_joint(d.joints, p2.x, p2.y);
  const uint16_t split = dominpde_split_edge(d, e2, n);
  const uint16_t k = d.edges(split).from == j || d.edges(split).to == j ? split : e2;
  edge& piece = d.edges(k);
  if (kind == fillet_mark) {
    edges_infer_arc2r(piece.arc, d.joints(j), d.joints(n), size, d.bound.reltol);
    if (pointd_distance(c, {piece.arc.cx, piece.arc.cy}) < piece.arc.a)
      edges_infer_arc2r(piece.arc, d.joints(j), d.joints(n), -size, d.bound.reltol);
    piece.shape = edges_arc;
    piece.length = std::fabs(piece.arc.a * piece.arc.sweep);
  } else {
    edges_make_line_params(piece, d.joints);
    piece.shape = edges_line;
  }
  edges_bound_edge(piece, d.joints, d.bound);
  piece.bc = d.joints(j).bc;
}

}  // namespace

void filletize(pde* problem) {
  VEM_TRACE("filletize_0");
  domain& d = *problem->dom;
  edges_joinings(d.edges, d.joints);
  for (int32_t j = 1; j <= d.joints.count; ++j) {
    if (!marked(d.joints(j))) continue;
    round_corner(problem, d, static_cast<uint16_t>(j));
    edges_joinings(d.edges, d.joints);
  }
}
