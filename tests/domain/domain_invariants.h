// The invariants of a boundary graph prepared for meshing, checked by brute force: every loop
// a closed chain of existing edges, no edge given twice, no two edges crossing away from
// their joints, no joint inside an edge. Returns the first fault found, empty when none.
#pragma once

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "domain/domain.h"

namespace dinv {

// Points along the edge, 'pieces' equal lengths apart, from-joint first.
inline std::vector<pointd> trace(const domain& d, const edge& e, int pieces) {
  std::vector<pointd> p;
  for (int i = 0; i <= pieces; ++i) {
    pointd q{};
    edges_move_dist(e, d.joints, e.length * i / pieces, q);
    p.push_back(q);
  }
  return p;
}

// Proper crossing of segments ab and cd (end points touching excluded).
inline bool segments_cross(pointd a, pointd b, pointd c, pointd dd) {
  auto orient = [](pointd p, pointd q, pointd r) {
    return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
  };
  double o1 = orient(a, b, c), o2 = orient(a, b, dd), o3 = orient(c, dd, a), o4 = orient(c, dd, b);
  return o1 * o2 < 0 && o3 * o4 < 0;
}

inline std::string check(const domain& d, double near) {
  for (int32_t l = 1; l <= d.loops.count; ++l) {
    const vectori& v = d.loops(l).edges;
    for (int32_t i = 1; i <= v.length; ++i) {
      int32_t a = v(i), b = v(i % v.length + 1);
      if (a == 0 || std::abs(a) > d.edges.count || std::abs(b) > d.edges.count)
        return "loop " + std::to_string(l) + " names a missing edge";
      const edge& ea = d.edges(std::abs(a));
      const edge& eb = d.edges(std::abs(b));
      uint16_t end = a > 0 ? ea.to : ea.from, start = b > 0 ? eb.from : eb.to;
      if (end != start)
        return "loop " + std::to_string(l) + " breaks after entry " + std::to_string(i);
    }
  }
  for (int32_t i = 1; i <= d.edges.count; ++i)
    for (int32_t k = i + 1; k <= d.edges.count; ++k) {
      const edge& a = d.edges(i);
      const edge& b = d.edges(k);
      bool same_ends = (a.from == b.from && a.to == b.to) || (a.from == b.to && a.to == b.from);
      if (same_ends && a.shape == b.shape &&
          (a.shape == edges_line ||
           (std::fabs(a.arc.cx - b.arc.cx) < near && std::fabs(a.arc.cy - b.arc.cy) < near)))
        return "edges " + std::to_string(i) + " and " + std::to_string(k) + " repeat";
      std::vector<pointd> pa = trace(d, a, 64), pb = trace(d, b, 64);
      for (size_t s = 0; s + 1 < pa.size(); ++s)
        for (size_t t = 0; t + 1 < pb.size(); ++t) {
          if (!segments_cross(pa[s], pa[s + 1], pb[t], pb[t + 1])) continue;
          // A crossing of the traces next to a shared joint is the joint itself.
          pointd m{0.5 * (pa[s].x + pa[s + 1].x), 0.5 * (pa[s].y + pa[s + 1].y)};
          bool at_joint = false;
          for (uint16_t j : {a.from, a.to})
            if (j == b.from || j == b.to)
              at_joint |= std::hypot(m.x - d.joints(j).x, m.y - d.joints(j).y) <
                          2 * std::fmax(a.length, b.length) / 64;
          if (!at_joint)
            return "edges " + std::to_string(i) + " and " + std::to_string(k) + " cross";
        }
    }
  for (int32_t j = 1; j <= d.joints.count; ++j)
    for (int32_t k = 1; k <= d.edges.count; ++k) {
      const edge& e = d.edges(k);
      if (e.from == j || e.to == j) continue;
      pointd p{d.joints(j).x, d.joints(j).y}, q{};
      if (edges_edge_distance(e, d.joints, p, q, near) < near &&
          std::hypot(q.x - d.joints(e.from).x, q.y - d.joints(e.from).y) > near &&
          std::hypot(q.x - d.joints(e.to).x, q.y - d.joints(e.to).y) > near)
        return "joint " + std::to_string(j) + " lies inside edge " + std::to_string(k);
    }
  return "";
}

}  // namespace dinv
