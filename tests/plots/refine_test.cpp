// Plot mesh refinement, squashing, compaction, trimming and the tags of line meshes.
#include <gmock/gmock.h>

#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "geometry/planed.h"
#include "tmesh_fixture.h"

namespace {

using Refinement = TmeshTest;

uint16_t bnd(int side) { return static_cast<uint16_t>(trimesh_boundary << (side - 1)); }

// Vertices (A, B) of sides 1, 2, 3.
const int from_of[4] = {0, 2, 3, 1}, to_of[4] = {0, 3, 1, 2};

// A mesh of straight triangles of the basis (4, 5, 6) on the given vertices; side nodes are
// shared between cells that share a side. A side with both vertices on the unit square's
// edge is marked as boundary.
void build(tmesh& m, uint8_t basis, const std::vector<pointd>& v,
           const std::vector<std::array<int, 3>>& tris) {
  const int order = basis - 3;
  trimesh_resize(m, 0, 0, 0, 0, 0, basis, basis);
  auto node = [&](pointd p) {
    for (int32_t k = 1; k <= m.points.count; ++k)
      if (pointd_distance(m.points(k), p) < 1e-12) return k;
    return pointd_one_more(m.points, p);
  };
  auto on_edge = [](pointd p, pointd q) {
    return (p.x == 0 && q.x == 0) || (p.x == 1 && q.x == 1) || (p.y == 0 && q.y == 0) ||
           (p.y == 1 && q.y == 1);
  };
  for (const auto& t : tris) {
    int32_t ns[9];
    uint16_t flags = 0;
    for (int k = 0; k < 3; ++k) ns[k] = node(v[static_cast<size_t>(t[static_cast<size_t>(k)])]);
    for (int s = 1; s <= 3; ++s) {
      const pointd a = v[static_cast<size_t>(t[static_cast<size_t>(from_of[s] - 1)])];
      const pointd b = v[static_cast<size_t>(t[static_cast<size_t>(to_of[s] - 1)])];
      if (on_edge(a, b)) flags = static_cast<uint16_t>(flags | bnd(s));
      for (int i = 1; i < order; ++i) {
        const double f = static_cast<double>(i) / order;
        ns[3 + s - 1 + 3 * (i - 1)] = node({a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)});
      }
    }
    const int32_t c = trimesh_new_tcell(m, trimesh_cells(m) + 1, flags);
    for (int k = 0; k < m.nodes_per_cell; ++k)
      m.cell_nodes.data[(c - 1) * m.nodes_per_cell + k] = ns[k];
  }
}

void unit_square(tmesh& m, uint8_t basis) {
  build(m, basis, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{{0, 1, 2}}, {{0, 2, 3}}});
}

double total_area(const tmesh& m) {
  double a = 0;
  for (int32_t c = 1; c <= trimesh_cells(m); ++c)
    a += planed_area(m.points(trimesh_node(m, c, 1)), m.points(trimesh_node(m, c, 2)),
                     m.points(trimesh_node(m, c, 3)));
  return a;
}

// Every side on the square's edge lies in one cell and carries the boundary bit; every
// other side lies in exactly two cells and carries none. Side nodes lie where the basis
// puts them.
void expect_conforming(const tmesh& m, double longest) {
  std::map<std::pair<int32_t, int32_t>, int> uses;
  const int order = m.basis - 3;
  for (int32_t c = 1; c <= trimesh_cells(m); ++c) {
    EXPECT_GT(planed_area(m.points(trimesh_node(m, c, 1)), m.points(trimesh_node(m, c, 2)),
                          m.points(trimesh_node(m, c, 3))),
              0)
        << "cell " << c << " keeps its turn";
    for (int s = 1; s <= 3; ++s) {
      const int32_t a = trimesh_node(m, c, from_of[s]), b = trimesh_node(m, c, to_of[s]);
      ++uses[{std::min(a, b), std::max(a, b)}];
      const pointd p = m.points(a), q = m.points(b);
      EXPECT_LT(pointd_distance(p, q), longest) << "cell " << c << " side " << s;
      const bool edge = (p.x == 0 && q.x == 0) || (p.x == 1 && q.x == 1) ||
                        (p.y == 0 && q.y == 0) || (p.y == 1 && q.y == 1);
      EXPECT_EQ((m.cell_flags(c) & bnd(s)) != 0, edge) << "cell " << c << " side " << s;
      for (int i = 1; i < order; ++i) {
        const pointd n = m.points(trimesh_node(m, c, 3 + s + 3 * (i - 1)));
        const double f = static_cast<double>(i) / order;
        EXPECT_NEAR(n.x, p.x + f * (q.x - p.x), 1e-12);
        EXPECT_NEAR(n.y, p.y + f * (q.y - p.y), 1e-12);
      }
    }
  }
  for (const auto& [side, n] : uses) {
    const pointd p = m.points(side.first), q = m.points(side.second);
    const bool edge = (p.x == 0 && q.x == 0) || (p.x == 1 && q.x == 1) || (p.y == 0 && q.y == 0) ||
                      (p.y == 1 && q.y == 1);
    EXPECT_EQ(n, edge ? 1 : 2) << side.first << "-" << side.second;
  }
}

TEST_F(Refinement, EveryBasisGivesAConformingMeshOfTheSameAreaWithShortSides) {
  for (uint8_t basis : {uint8_t{4}, uint8_t{5}, uint8_t{6}}) {
    for (double h : {0.2, 0.1, 0.04}) {
      SCOPED_TRACE(testing::Message() << "basis " << int(basis) << " h " << h);
      trimesh_free(mesh);
      mesh = tmesh{};
      unit_square(mesh, basis);
      vectorl map{};
      const int32_t before = mesh.points.count;
      const int32_t last = trimesh_tdensify(mesh, h, rectd{-1, -1, 2, 2}, map);
      vectorl_free(map);
      EXPECT_EQ(last, before) << "nothing was trimmed away";
      EXPECT_GT(trimesh_cells(mesh), 2);
      EXPECT_NEAR(total_area(mesh), 1.0, 1e-12);
      const int order = basis - 3;
      expect_conforming(mesh, (2 * order - 0.5) * h);
      EXPECT_EQ(mesh.finder.node_mode, 0) << "the finder is freed";
    }
  }
}

TEST_F(Refinement, ASpacingAtLeastWhatTheLongestSideAsksIsOneSweep) {
  // L = sqrt 2 on the unit square; with h >= L / 3.5 a single sweep at h runs, so the
  // result is what passes of the one-cell form at h give.
  const double h = std::sqrt(2.0) / 3.5 + 1e-9;
  unit_square(mesh, 4);
  unit_square(other, 4);
  vectorl map{};
  trimesh_tdensify(mesh, h, rectd{-1, -1, 2, 2}, map);
  vectorl_free(map);
  trimesh_build_tnode_finder(other);
  for (bool any = true; any;) {
    any = false;
    for (int32_t c = 1; c <= trimesh_cells(other); ++c)
      any = trimesh_tdensify(other, c, h) != 0 || any;
  }
  ASSERT_EQ(trimesh_cells(mesh), trimesh_cells(other));
  ASSERT_EQ(mesh.points.count, other.points.count);
  for (int32_t i = 1; i <= mesh.cell_nodes.length; ++i)
    EXPECT_EQ(mesh.cell_nodes(i), other.cell_nodes(i));
}

TEST_F(Refinement, ASideOfExactlyTheSplitLengthIsHalvedAndBothHalvesKeepItsBits) {
  // Side 3 (1 -> 2) of length 1.5 h is split (1.5 rounds to 2); the others are shorter.
  const double h = 1.0;
  nodes(mesh, 4, {{0, 0}, {1.5, 0}, {0.75, 0.5}});
  cell(mesh, {1, 2, 3}, static_cast<uint16_t>(bnd(3) | (trimesh_interior << 2) | 0x0100));
  trimesh_build_tnode_finder(mesh);
  EXPECT_EQ(trimesh_tdensify(mesh, 1, h), 1);
  ASSERT_EQ(trimesh_cells(mesh), 2);
  EXPECT_EQ(mesh.points.count, 4);
  EXPECT_DOUBLE_EQ(mesh.points(4).x, 0.75);
  EXPECT_DOUBLE_EQ(mesh.points(4).y, 0);
  for (int32_t c = 1; c <= 2; ++c) {
    int on_base = 0;
    for (int s = 1; s <= 3; ++s) {
      const pointd p = mesh.points(trimesh_node(mesh, c, from_of[s]));
      const pointd q = mesh.points(trimesh_node(mesh, c, to_of[s]));
      const uint16_t bits = static_cast<uint16_t>((mesh.cell_flags(c) >> (s - 1)) & 0x11);
      if (p.y == 0 && q.y == 0) {
        ++on_base;
        EXPECT_EQ(bits, 0x11) << "cell " << c << " side " << s;
      } else {
        EXPECT_EQ(bits, 0) << "cell " << c << " side " << s;
      }
    }
    EXPECT_EQ(on_base, 1) << "each half of the split side in one cell";
    EXPECT_EQ(mesh.cell_flags(c) & 0xff00, 0x0100) << "the upper byte is kept";
    EXPECT_EQ(mesh.refs(c), 1);
  }
  // Just below the split length nothing happens.
  trimesh_free(other);
  other = tmesh{};
  nodes(other, 4, {{0, 0}, {1.49, 0}, {0.75, 0.5}});
  cell(other, {1, 2, 3});
  trimesh_build_tnode_finder(other);
  EXPECT_EQ(trimesh_tdensify(other, 1, h), 0);
}

TEST_F(Refinement, AWindowOfNoWidthAsksForNoRefinement) {
  unit_square(mesh, 4);
  vectorl map{};
  EXPECT_EQ(trimesh_tdensify(mesh, 0.0, rectd{0, 0, 0, 1}, map), 4);
  EXPECT_EQ(trimesh_cells(mesh), 2);
  vectorl_free(map);
}

TEST_F(Refinement, TrimmingKeepsTheCellsWithANodeInTheBoxAndRenumbers) {
  // Three triangles in a row; the box holds only the nodes of the first two.
  nodes(mesh, 4, {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {1, 1}, {3, 0}, {3, 1}});
  cell(mesh, {1, 2, 3});
  cell(mesh, {2, 5, 3});
  cell(mesh, {4, 6, 7});
  point3d_resize(mesh.points3d, 7, 7);
  for (int32_t k = 1; k <= 7; ++k)
    mesh.points3d(k) = point3d{mesh.points(k).x, mesh.points(k).y, double(k)};
  mesh.finder.built = 1;
  vectorl map{};
  trimesh_ttrim(mesh, rectd{0, 0, 1, 1}, map);
  EXPECT_EQ(trimesh_cells(mesh), 2);
  EXPECT_THAT(std::vector<int32_t>(map.data, map.data + map.length),
              testing::ElementsAre(1, 2, 3, 3, 4, 4, 4))
      << "a dropped node takes the number of the last kept node before it";
  EXPECT_EQ(mesh.points.count, 4);
  EXPECT_EQ(mesh.points3d.count, 4);
  EXPECT_DOUBLE_EQ(mesh.points3d(4).z, 5);
  EXPECT_EQ(trimesh_node(mesh, 2, 2), 4);
  EXPECT_EQ(mesh.finder.built, 0);
  vectorl_free(map);
}

TEST_F(Refinement, CompactionWithEveryCellKeptOnlyInvalidatesTheFinder) {
  unit_square(mesh, 5);
  unit_square(other, 5);
  mesh.finder.node_mode = 1;
  vectort keep{};
  vectort_resize(keep, 2, 2);
  vectort_copyto(keep, 1);
  vectorl map{};
  trimesh_tcompress(mesh, keep, map);
  for (int32_t i = 1; i <= mesh.cell_nodes.length; ++i)
    EXPECT_EQ(mesh.cell_nodes(i), other.cell_nodes(i));
  for (int32_t k = 1; k <= map.length; ++k) EXPECT_EQ(map(k), k);
  EXPECT_EQ(mesh.finder.node_mode, 0);
  vectorl_free(map);
  vectort_free(keep);
}

TEST_F(Refinement, ALineCellOfTwiceItsOrderInSpacingsSplitsAndAShorterOneDoesNot) {
  for (uint8_t basis : {uint8_t{1}, uint8_t{2}, uint8_t{3}}) {
    const int order = basis;
    for (double length : {2.0 * order, 2.0 * order - 1e-9}) {
      SCOPED_TRACE(testing::Message() << "order " << order << " length " << length);
      trimesh_free(mesh);
      mesh = tmesh{};
      std::vector<pointd> pts{{0, 0}, {length, 0}};
      for (int i = 1; i < order; ++i) pts.push_back({length * i / order, 0});
      const int32_t n = static_cast<int32_t>(pts.size());
      trimesh_resize(mesh, n, n, n, 0, 0, basis, basis);
      for (int32_t k = 1; k <= n; ++k) {
        mesh.points(k) = pts[static_cast<size_t>(k - 1)];
        mesh.points3d(k) = point3d{pts[static_cast<size_t>(k - 1)].x, 1, 2};
      }
      const int32_t c = trimesh_new_tcell(mesh, 9, 0x0300);
      for (int k = 0; k < order + 1; ++k) mesh.cell_nodes.data[(c - 1) * (order + 1) + k] = k + 1;
      trimesh_tdensify_1d(mesh, 1.0);
      if (length < 2.0 * order) {
        EXPECT_EQ(trimesh_cells(mesh), 1);
        continue;
      }
      ASSERT_EQ(trimesh_cells(mesh), 2);
      EXPECT_EQ(mesh.refs(2), 9);
      EXPECT_EQ(mesh.cell_flags(2), 0x0300);
      // Piece 1 runs 0 .. L/2 and piece 2 from its end to L, inner nodes evenly placed.
      EXPECT_EQ(trimesh_node(mesh, 1, 1), 1);
      EXPECT_EQ(trimesh_node(mesh, 2, 1), trimesh_node(mesh, 1, 2));
      EXPECT_EQ(trimesh_node(mesh, 2, 2), 2) << "the far end is the old node";
      for (int piece = 1; piece <= 2; ++piece) {
        const double x0 = (piece - 1) * length / 2;
        EXPECT_NEAR(mesh.points(trimesh_node(mesh, piece, 2)).x, x0 + length / 2, 1e-12);
        for (int i = 1; i < order; ++i) {
          const int32_t node = trimesh_node(mesh, piece, 2 + i);
          EXPECT_NEAR(mesh.points(node).x, x0 + length / 2 * i / order, 1e-12);
          EXPECT_DOUBLE_EQ(mesh.points3d(node).y, 1);
        }
      }
      EXPECT_EQ(mesh.points3d.count, mesh.points.count);
    }
  }
}

// The triangle with a collapsed side and a boundary side i hands its mark to the cell
// that has the edge a -> b, whose side that edge is.
TEST_F(Refinement, ACollapsedTriangleHandsItsBoundaryMarkAcrossItsOtherSide) {
  struct handover {
    int collapsed, boundary;
    int32_t u, v, w;  // the collapsed cell
    int32_t a, b;     // the edge the neighbour has
  };
  // Nodes 1, 2, 3; the collapsed triangle repeats one of them.
  const handover table[] = {
      {2, 1, 1, 2, 1, 2, 1}, {3, 1, 1, 1, 3, 1, 3}, {1, 2, 1, 2, 2, 2, 1},
      {3, 2, 1, 1, 3, 3, 1}, {2, 3, 3, 2, 3, 3, 2}, {1, 3, 1, 3, 3, 1, 3},
  };
  for (const handover& t : table) {
    SCOPED_TRACE(testing::Message() << "collapsed " << t.collapsed << " boundary " << t.boundary);
    trimesh_free(mesh);
    mesh = tmesh{};
    nodes(mesh, 4, {{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    // Side code 5 of the boundary side goes with the mark.
    const uint16_t code = static_cast<uint16_t>(5 << (3 * t.boundary + 4));
    cell(mesh, {t.u, t.v, t.w}, static_cast<uint16_t>(bnd(t.boundary) | code), 7);
    // The neighbour holds a -> b as its side 1 (v -> w), after the collapsed cell.
    cell(mesh, {4, t.a, t.b}, 0, 7);
    trimesh_tsquash(mesh, 0.001);
    ASSERT_EQ(trimesh_cells(mesh), 1);
    EXPECT_EQ(mesh.cell_flags(1), bnd(1) | (5 << 7)) << "side 1 takes the mark and its code";
  }
}

TEST_F(Refinement, SquashingDropsAPointTriangleAndKeepsTheRestAsTheyWere) {
  nodes(mesh, 4, {{0, 0}, {1, 0}, {0, 1}});
  cell(mesh, {1, 2, 3}, 0x0123, 4);
  cell(mesh, {2, 2, 2}, bnd(1), 5);
  cell(mesh, {3, 1, 2}, 0, 6);
  trimesh_tsquash(mesh, 0.001);
  ASSERT_EQ(trimesh_cells(mesh), 2);
  EXPECT_EQ(mesh.cell_flags(1), 0x0123);
  EXPECT_EQ(mesh.cell_flags(2), 0);
  EXPECT_EQ(mesh.refs(2), 6);
  EXPECT_EQ(mesh.points.count, 3) << "nodes stay";
}

TEST_F(Refinement, TagsMarkTheStartsEndsAndJointsOfChains) {
  // A 3-node line 1 -> 2 (inner 3), joined end to start to 2 -> 4 (inner 5); node 6 unused.
  nodes(mesh, 2, {{0, 0}, {1, 0}, {0.5, 0}, {2, 0}, {1.5, 0}, {9, 0}});
  cell(mesh, {1, 2, 3});
  cell(mesh, {2, 4, 5});
  trimesh_tag_tmesh(mesh);
  EXPECT_THAT(std::vector<uint8_t>(mesh.node_tags.data, mesh.node_tags.data + 6),
              testing::ElementsAre(2, 1, 1, 3, 1, 0));
}

}  // namespace
