// Meshes that keep the geometry the script draws, through the program's own stages: every
// joint and boundary node of a default mesh lies on the boundary as drawn (the lines and
// arcs of the script's numbers, not of the mesh's), at every order, on domains with arcs;
// and a periodic mesh stays paired through refinement, each image node at the transform of
// its partner and every cell side on a periodic boundary linked across it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/control.h"
#include "app_fixture.h"
#include "domain/domain.h"
#include "mesh/meshes.h"
#include "solve/solvdat.h"

namespace {

constexpr double pi = 3.14159265358979323846;

// A curve of the boundary as the script draws it: a segment from a to b, or the arc about
// (cx, cy) of radius r from angle t0 through the signed sweep.
struct boundary_curve {
  bool arc;
  double ax, ay, bx, by;
  double cx, cy, r, t0, sweep;

  double distance(double x, double y) const {
    if (!arc) {
      const double dx = bx - ax, dy = by - ay;
      const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
      return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
    }
    // Within the sweep: the distance to the circle; else to the nearer end.
    double a = std::atan2(y - cy, x - cx) - t0;
    if (sweep < 0) a = -a;
    a = std::fmod(std::fmod(a, 2 * pi) + 2 * pi, 2 * pi);
    if (a <= std::fabs(sweep) + 1e-12) return std::fabs(std::hypot(x - cx, y - cy) - r);
    const double e = t0 + sweep;
    return std::min(std::hypot(x - (cx + r * std::cos(t0)), y - (cy + r * std::sin(t0))),
                    std::hypot(x - (cx + r * std::cos(e)), y - (cy + r * std::sin(e))));
  }
};

boundary_curve line(double ax, double ay, double bx, double by) {
  return {false, ax, ay, bx, by, 0, 0, 0, 0, 0};
}
boundary_curve arc(double cx, double cy, double r, double t0, double sweep) {
  return {true, 0, 0, 0, 0, cx, cy, r, t0, sweep};
}

// A domain: the BOUNDARIES text of its region, the curves it draws and its corners.
struct drawn {
  const char* name;
  std::string path;
  std::vector<boundary_curve> curves;
  std::vector<std::pair<double, double>> corners;
};

std::vector<drawn> domains() {
  std::vector<drawn> d;
  // A quarter disc about the origin: corners on the grid, the arc through them.
  d.push_back({"quarter",
               "START(0,0) LINE TO (1,0) ARC(CENTER=0,0) TO (0,1) LINE TO FINISH",
               {line(0, 0, 1, 0), arc(0, 0, 1, 0, pi / 2), line(0, 1, 0, 0)},
               {{0, 0}, {1, 0}, {0, 1}}});
  // An arc about a centre no binary fraction, from (0.8, 0.2) to (0.6, 0.6), a 3-4-5
  // triangle from the centre (0.3, 0.2).
  d.push_back({"about",
               "START(0.3,0.2) LINE TO (0.8,0.2) ARC(CENTER=0.3,0.2) TO (0.6,0.6) LINE TO FINISH",
               {line(0.3, 0.2, 0.8, 0.2), arc(0.3, 0.2, 0.5, 0, std::atan2(0.4, 0.3)),
                line(0.6, 0.6, 0.3, 0.2)},
               {{0.3, 0.2}, {0.8, 0.2}, {0.6, 0.6}}});
  // A circle's segment cut off by x = 0.6: the arc through (0.6, 0.8), (-1, 0) and
  // (0.6, -0.8) of the unit circle, drawn by its points only.
  d.push_back({"through",
               "START(0.6,-0.8) LINE TO (0.6,0.8) ARC TO (-1,0) TO (0.6,-0.8) TO FINISH",
               {line(0.6, -0.8, 0.6, 0.8),
                arc(0, 0, 1, std::atan2(0.8, 0.6), 2 * pi - 2 * std::atan2(0.8, 0.6))},
               {{0.6, -0.8}, {0.6, 0.8}, {-1, 0}}});
  // A slanted polygon with an arc through three points standing for a circle of centre
  // (0.35, 0.1) and radius 0.5: from (0.85, 0.1) through (0.35, 0.6) to (-0.15, 0.1).
  d.push_back({"slanted",
               "START(-0.15,0.1) LINE TO (0.1,-0.3) TO (0.7,-0.35) TO (0.85,0.1) "
               "ARC(CENTER=0.35,0.1) TO (-0.15,0.1) TO FINISH",
               {line(-0.15, 0.1, 0.1, -0.3), line(0.1, -0.3, 0.7, -0.35),
                line(0.7, -0.35, 0.85, 0.1), arc(0.35, 0.1, 0.5, 0, pi)},
               {{-0.15, 0.1}, {0.1, -0.3}, {0.7, -0.35}, {0.85, 0.1}}});
  return d;
}

// What a mesh check found: the largest distance of a joint or boundary node from the drawn
// boundary, of a drawn corner from the nearest joint node, and the node counts.
struct walk {
  double node = 0, corner = 0;
  int32_t boundary_nodes = 0, corners_found = 0;
};
walk walked;
const drawn* current = nullptr;

uint8_t walk_mesh(pde* p) {
  walked = walk{};
  const meshes& m = *p->mesh;
  for (const auto& [x, y] : current->corners) {
    double nearest = 1e300;
    for (int32_t k = 1; k <= m.nodes.count; ++k)
      if (m.nodes(k).alive && m.nodes(k).kind == meshes_joint)
        nearest = std::min(nearest, std::hypot(m.nodes(k).x - x, m.nodes(k).y - y));
    walked.corner = std::max(walked.corner, nearest);
    walked.corners_found += nearest < 1e-9;
  }
  for (int32_t k = 1; k <= m.nodes.count; ++k) {
    const meshes_node& n = m.nodes(k);
    if (!n.alive || (n.kind != meshes_joint && n.kind != meshes_edge)) continue;
    double d = 1e300;
    for (const boundary_curve& s : current->curves) d = std::min(d, s.distance(n.x, n.y));
    walked.node = std::max(walked.node, d);
    ++walked.boundary_nodes;
  }
  return pdedat_state_halted;
}

class MeshGeometry : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    start_program();
    control_hooks = control_default_hooks();
    control_hooks.pump = [](uint8_t) {};
    control_running = 1;
    control_busy = 0;
    pdedat_batch_mode = 1;
  }
  void TearDown() override {
    control_hooks = control_default_hooks();
    AppTest::TearDown();
  }
  std::string run(const std::string& name, const std::string& text) {
    write(name + ".pde", text);
    pdedat_new_pde((name + ".pde").c_str());
    control_running = 1;
    run_loop();
    const std::string log = read_file(dir_ + "/" + name + ".log");
    free_open_problems();
    return log;
  }
};

// Round-off at the size of these domains: a few units in the last place of 1.
constexpr double round_off = 1e-14;

TEST_F(MeshGeometry, JointsAndBoundaryNodesOfADefaultMeshLieOnTheDrawnBoundary) {
  control_hooks.analyse = walk_mesh;
  for (const drawn& d : domains()) {
    current = &d;
    for (const char* order : {"1", "2", "3"}) {
      SCOPED_TRACE(std::string(d.name) + " ORDER " + order);
      const std::string log = run(std::string(d.name) + order,
                                  std::string("TITLE 'walk'\nSELECT\n  ORDER = ") + order +
                                      "\nVARIABLES\n  U\nEQUATIONS\n  U: DIV(GRAD(U)) = 0\n"
                                      "BOUNDARIES\n  REGION 1\n    VALUE(U) = 0\n    " +
                                      d.path + "\nEND\n");
      ASSERT_EQ(walked.corners_found, static_cast<int32_t>(d.corners.size())) << log;
      EXPECT_GT(walked.boundary_nodes, 20);
      EXPECT_LT(walked.corner, round_off) << "a domain vertex moved from where it is drawn";
      EXPECT_LT(walked.node, round_off) << "a boundary node off the drawn boundary";
    }
  }
}

// ---- Periodic meshes through refinement --------------------------------------------------

// A periodic script: the image of a point on the source side is the point shifted by
// (dx, dy, dz); coordinate `axis` (0 x, 1 y, 2 z) is `source` there and `image` on the
// other side.
struct periodic_script {
  const char* name;
  std::string text;
  double dx, dy, dz;
  int axis;
  double source, image;
};

// What the plot stage found of the mesh the refinement left.
struct pairing {
  int32_t grids = 0, on_sides = 0, unpaired = 0, misplaced = 0, unlinked = 0, pairs = 0;
  double worst = 0;
};
pairing paired;
const periodic_script* shape = nullptr;

double coordinate(const meshes_node& n, int axis) {
  return axis == 0 ? n.x : axis == 1 ? n.y : n.z;
}

void check_pairs(pde* p) {
  paired = pairing{};
  const meshes& m = *p->mesh;
  paired.grids = p->solv->gridnum;
  const periodic_script& s = *shape;
  auto on = [&](const meshes_node& n, double where) { return coordinate(n, s.axis) == where; };
  for (int32_t k = 1; k <= m.nodes.count; ++k) {
    const meshes_node& n = m.nodes(k);
    if (!n.alive) continue;
    const bool source = on(n, s.source), image = on(n, s.image);
    if (!source && !image) continue;
    ++paired.on_sides;
    const int32_t o = n.image;
    if (o <= 0 || o > m.nodes.count || !m.nodes(o).alive || m.nodes(o).image != k) {
      ++paired.unpaired;
      continue;
    }
    // The image lies at the source's shift, to the last bit or so.
    const meshes_node& from = source ? n : m.nodes(o);
    const meshes_node& to = source ? m.nodes(o) : n;
    const double off =
        std::hypot(to.x - (from.x + s.dx), to.y - (from.y + s.dy), to.z - (from.z + s.dz));
    paired.worst = std::max(paired.worst, off);
    paired.misplaced += off > 1e-15;
  }
  paired.pairs = m.periodic.length;
  // Every cell side (face) on either periodic side is linked across it.
  const int32_t corners = p->dim == 3 ? 4 : 3;
  for (int32_t c = 1; c <= m.cells.count; ++c) {
    const meshes_cell& cell = m.cells(c);
    if (!cell.alive) continue;
    for (int32_t side = 1; side <= corners; ++side) {
      bool all_source = true, all_image = true;
      for (int32_t v = 1; v <= corners; ++v) {
        if (v == side) continue;
        const meshes_node& n = m.nodes(cell.nodes(v));
        all_source = all_source && on(n, s.source);
        all_image = all_image && on(n, s.image);
      }
      if ((all_source || all_image) && cell.nabor[side - 1] >= 0) ++paired.unlinked;
    }
  }
}

TEST_F(MeshGeometry, PeriodicMeshesStayPairedThroughRefinement) {
  control_hooks.plots = check_pairs;
  const std::string strip =
      "VARIABLES\n  W\nEQUATIONS\n  W: DIV(GRAD(W)) + PI^2*SIN(PI*X)*Y*(2-Y) + 2*SIN(PI*X) = 0\n"
      "BOUNDARIES\n  REGION 1\n    START(0,0) VALUE(W) = 0 LINE TO (2,0)\n"
      "    PERIODIC(X-2, Y) LINE TO (2,2)\n    VALUE(W) = 0 LINE TO (0,2)\n    NOBC(W) LINE TO "
      "FINISH\nEND\n";
  const std::string box =
      "COORDINATES\n  CARTESIAN3\nVARIABLES\n  W\nEQUATIONS\n"
      "  W: DIV(GRAD(W)) + PI^2*COS(PI*X)*Y*(1-Y) + 2*COS(PI*X) = 0\nEXTRUSION Z = 0, 1\n"
      "BOUNDARIES\n  REGION 1\n    START(0,0) VALUE(W) = 0 LINE TO (2,0)\n"
      "    PERIODIC(X-2, Y) LINE TO (2,1)\n    VALUE(W) = 0 LINE TO (0,1)\n    NOBC(W) LINE TO "
      "FINISH\nEND\n";
  // Two layers whose surfaces rise across the strip: the columns over the two periodic
  // sides stand over cells of different shapes (whose mean thicknesses differ) and must
  // still be graded alike.
  std::string sloped = box;
  sloped.replace(sloped.find("EXTRUSION Z = 0, 1"), 18,
                 "EXTRUSION\n  SURFACE Z = 0\n  SURFACE Z = 0.1 + 0.1*Y\n  SURFACE Z = 1 + 0.9*Y");
  const std::string stack =
      "COORDINATES\n  CARTESIAN3\nVARIABLES\n  W\nEQUATIONS\n"
      "  W: DIV(GRAD(W)) + PI^2*COS(PI*Z)*X*(1-X) + 2*COS(PI*Z) = 0\nPERIODIC EXTRUSION Z = 0, 2\n"
      "BOUNDARIES\n  REGION 1\n    START(0,0) NOBC(W) LINE TO (1,0)\n    VALUE(W) = 0 LINE TO "
      "(1,1)\n"
      "    NOBC(W) LINE TO (0,1)\n    VALUE(W) = 0 LINE TO FINISH\nEND\n";
  const periodic_script scripts[] = {
      {"strip1", "TITLE 's'\nSELECT\n  ORDER = 1\n" + strip, -2, 0, 0, 0, 2, 0},
      {"strip2", "TITLE 's'\n" + strip, -2, 0, 0, 0, 2, 0},
      {"strip3", "TITLE 's'\nSELECT\n  ORDER = 3\n" + strip, -2, 0, 0, 0, 2, 0},
      {"box1", "TITLE 'b'\nSELECT\n  ORDER = 1\n  ERRLIM = 0.1\n" + box, -2, 0, 0, 0, 2, 0},
      {"box2", "TITLE 'b'\nSELECT\n  ERRLIM = 5e-3\n" + box, -2, 0, 0, 0, 2, 0},
      {"sloped1", "TITLE 'b'\nSELECT\n  ORDER = 1\n  NGRID = 10\n  ERRLIM = 0.1\n" + sloped, -2, 0,
       0, 0, 2, 0},
      {"stack1", "TITLE 'e'\nSELECT\n  ORDER = 1\n  ERRLIM = 0.06\n" + stack, 0, 0, -2, 2, 2, 0},
  };
  for (const periodic_script& s : scripts) {
    SCOPED_TRACE(s.name);
    shape = &s;
    const std::string log = run(s.name, s.text);
    ASSERT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_GE(paired.grids, 2) << "refined" << log;
    EXPECT_GT(paired.on_sides, 10);
    EXPECT_EQ(paired.unpaired, 0);
    EXPECT_EQ(paired.misplaced, 0) << "largest offset " << paired.worst;
    EXPECT_EQ(paired.unlinked, 0);
  }
}

}  // namespace
