// TECPLOT and transfer exports of small meshes: the TECPLOT files read back by VTK's
// reader (zones, titles, counts, value ranges), their connectivity and the areas of the
// linear pieces of curved cells, the transfer file's region blocks, and what a failed
// write leaves on the disk.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <array>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <vector>

#include "assembly/assembly_fixture.h"
#include "mesh/mesh_fixture.h"
#include "plots/command_output.h"
#include "plots/doplot.h"
#include "plots/exporter.h"
#include "plots/plot.h"
#include "raise_capture.h"

namespace {

using namespace tb;

// Linear, so linear triangles reproduce it exactly. On the rectangle's corners (0,0), (2,0), (2,1)
// and (0,1) it is 1, 5, 8 and 4, the values expected in the files below.
double field(double x, double y) { return 1 + 2 * x + 3 * y; }

std::string run(const std::string& cmd) { return command_output(cmd); }

// The last line end does not produce an empty entry, so the size of the result is the number of
// lines written.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Fixture with a problem named heat.pde in a scratch directory and a single plot at list position
// 4 that shows the expression u. The exports are therefore named heat_04, with a counter if the
// problem asks for one.
class FeExport : public AssemblyTest {
 protected:
  void SetUp() override {
    // The base comes first because everything after it works on problem_. TearDown goes the other
    // way round and frees the plots before the base takes the problem down.
    AssemblyTest::SetUp();
    strings path{};
    strings_copyto(path, (dir_.path() + "/heat.pde").c_str());
    pdedat_setpdename(problem_, path);
    strings_free(path);
    strings_copyto(problem_->title, "Heat flow");
    if (problem_->plt == nullptr) problem_->plt = plotdat_new();
    plotdat& d = *problem_->plt;
    plot& p = d.plots(plot_one_more(d.plots));
    p.index = 1;
    p.list_position = 4;
    strings u{};
    strings_copyto(u, "u");
    strings_one_more(p.expr_texts, u);
    strings_free(u);
  }
  void TearDown() override {
    plotdat_free(problem_->plt);
    AssemblyTest::TearDown();
  }
  plot& the_plot() { return problem_->plt->plots(1); }

  // The rectangle 0..2 by 0..1 as two triangles, cell c in region c; the solution u is
  // the linear field.
  void two_regions() {
    // Nodes 1 to 4 run round the rectangle, and the cells are 1-2-3 and 1-3-4. Nodes 1 and 3 lie
    // on the diagonal and belong to both regions, so each region has to list them again.
    const double xy[4][2] = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
    for (const auto& q : xy) mfix::add_node(mesh(), q[0], q[1]);
    mfix::add_cell(mesh(), basisfun_code::tri3, {1, 2, 3}, 1);
    mfix::add_cell(mesh(), basisfun_code::tri3, {1, 3, 4}, 2);
    problem_->nregions = 2;
    solution_from_field();
    compile(2);
  }
  // Sizes the solution by the current node count, so it has to be called again whenever the mesh
  // is replaced.
  void solution_from_field() {
    const int32_t n = mesh().nodes.count;
    vector2d_resize(problem_->solution, 1, 1);
    vectord_resize(problem_->solution(1), n, n);
    for (int32_t k = 1; k <= n; ++k)
      problem_->solution(1)(k) = field(mesh().nodes(k).x, mesh().nodes(k).y);
  }
  // The trees are indexed by expression and then by region, both from 1. Every region gets its own
  // tree of variable 1, so any region of the mesh can be evaluated.
  void compile(uint16_t regions) {
    plot& p = the_plot();
    trees_new(p.compiled, 1, 1);
    trees_new(p.compiled[1], regions, regions);
    for (uint16_t r = 1; r <= regions; ++r) p.compiled[1][r] = var(1);
  }
  // Runs the export through the table of plot kinds, as a plot job, and returns the name that the
  // export left in the plot. The same plot is used each time, so its flags and its count of writes
  // carry over from one call to the next.
  std::string tecplot() {
    the_plot().kind = plot_tecplot;
    doplot_job job{};
    job.problem = problem_;
    job.p = &the_plot();
    doplot_kinds[plot_tecplot](job);
    return strings_text(the_plot().export_name);
  }
  std::string vtk(const std::string& file) {
    // Without the environment variable the script is looked up relative to the working directory.
    // Its output is searched for the number of blocks and for lines with a zone's title, point
    // count and cell count.
    const char* data = std::getenv("QUORVEX_TEST_DATA");
    return run("/usr/bin/python3 " + std::string(data != nullptr ? data : "tests") +
               "/plots/tecplot_check.py " + file);
  }

  scratch_dir dir_{"feexport"};
};

TEST_F(FeExport, TwoRegionsGiveTwoZonesThatVtkReads) {
  two_regions();
  problem_->timedep = 1;
  problem_->time = 0.25;
  const std::string f = tecplot();
  EXPECT_EQ(f, dir_.path() + "/heat_04_0.dat");  // the count before this write
  const auto lines = lines_of(read_file(f));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "TITLE=\"Heat flow\"");
  EXPECT_EQ(lines[2], "ZONE N=3 E=1 ET=TRIANGLE F=FEPOINT T=\"MATERIAL 1 TIME=0.25\"");
  // Each zone holds the shared nodes (0,0) and (2,1) under its own numbers.
  EXPECT_EQ(lines[3], "0 0 1 ");
  EXPECT_EQ(lines[5], "2 1 8 ");
  EXPECT_EQ(lines[7], "ZONE N=3 E=1 ET=TRIANGLE F=FEPOINT T=\"MATERIAL 2 TIME=0.25\"");
  EXPECT_EQ(lines[8], "0 0 1 ");
  EXPECT_EQ(lines[9], "2 1 8 ");
  EXPECT_EQ(lines[11], " 1 2 3");
  const std::string got = vtk(f);
  EXPECT_NE(got.find("blocks 2\n"), std::string::npos) << got;
  // Region 1 is (0,0) (2,0) (2,1): u from 1 to 8; region 2 (0,0) (2,1) (0,1): 1 to 8 too,
  // and its y runs 0..1 with x over 0..2.
  EXPECT_NE(got.find("MATERIAL 1 TIME=0.25|3|1|"), std::string::npos) << got;
  EXPECT_NE(got.find("MATERIAL 2 TIME=0.25|3|1|"), std::string::npos) << got;
  EXPECT_NE(got.find("u=1:8"), std::string::npos) << got;
}

TEST_F(FeExport, MergeAppendsZonesUnderOneTitleAndASteadyZoneHasNoTime) {
  two_regions();
  the_plot().flags |= plot_flag_merge;
  tecplot();
  const std::string f = tecplot();
  EXPECT_EQ(f, dir_.path() + "/heat_04.dat");
  const std::string text = read_file(f);
  size_t titles = 0, zones = 0;
  for (const std::string& l : lines_of(text)) {
    // rfind with position 0 tests only the start of the line, and the comparison adds 1 or 0. Two
    // writes of two regions make four zones, but only the first write may put a title.
    titles += l.rfind("TITLE=", 0) == 0;
    zones += l.rfind("ZONE ", 0) == 0;
  }
  EXPECT_EQ(titles, 1u);
  EXPECT_EQ(zones, 4u);
  EXPECT_NE(text.find("T=\"MATERIAL 1 \"\n"), std::string::npos);
  EXPECT_NE(vtk(f).find("blocks 4\n"), std::string::npos);
}

// A double quote ends a text in the TECPLOT file, so one inside a title or a variable name would
// break the line for a reader. Both places are checked, and VTK must still find the two zones.
TEST_F(FeExport, QuotesInTextsBecomeApostrophes) {
  two_regions();
  strings_copyto(problem_->title, "say \"hot\"");
  strings_copyto(strlist_entry(the_plot().expr_texts, 1), "u\"");
  const std::string f = tecplot();
  const auto lines = lines_of(read_file(f));
  EXPECT_EQ(lines[0], "TITLE=\"say 'hot'\"");
  EXPECT_NE(lines[1].find(",\"u'\""), std::string::npos) << lines[1];
  EXPECT_NE(vtk(f).find("blocks 2\n"), std::string::npos);
}

// One straight cell of basis b over the triangle (0,0) (2,0) (0,1).
void add_straight_cell(meshes& m, basisfun_code b) {
  // The triangle has area 1 (half of 2 times 1), the sum expected of the pieces. straight_nodes
  // adds the further nodes of the basis to these three corners.
  const int32_t a = mfix::add_node(m, 0, 0), c = mfix::add_node(m, 2, 0),
                d = mfix::add_node(m, 0, 1);
  mfix::add_cell(m, b, mfix::straight_nodes(m, b, {a, c, d}), 1);
  m.basis = b;
}

// Every corner of the zone's pieces is a node of the zone, and the pieces cover the
// triangle once: their areas add up to its area.
TEST_F(FeExport, CurvedCellsSplitIntoPiecesThatCoverThem) {
  // The piece counts follow from the nodes: a triangulation that uses all of them has twice the
  // inner nodes plus the boundary nodes minus 2 triangles. With 6 and 9 boundary nodes that is 4
  // and 7; the tenth node of tri10 lies inside and gives 2 + 9 - 2 = 9.
  const struct {
    basisfun_code basis;
    int nodes, pieces;
  } cases[] = {
      {basisfun_code::tri6, 6, 4}, {basisfun_code::tri9, 9, 7}, {basisfun_code::tri10, 10, 9}};
  compile(1);
  for (const auto& c : cases) {
    // Each basis starts on an empty mesh, so the cell's nodes are numbered from 1 again. The
    // compiled trees do not depend on the mesh and are made once, before the loop.
    meshes_free(mesh(), 0);
    add_straight_cell(mesh(), c.basis);
    solution_from_field();
    the_plot().export_writes = 0;
    const auto lines = lines_of(read_file(tecplot()));
    // Three lines for title, variables and zone, then one line per node and one per piece. The
    // indices 3 + k and 3 + c.nodes + s below rest on this layout.
    ASSERT_EQ(lines.size(), 3u + static_cast<size_t>(c.nodes + c.pieces));
    EXPECT_EQ(lines[2], "ZONE N=" + std::to_string(c.nodes) + " E=" + std::to_string(c.pieces) +
                            " ET=TRIANGLE F=FEPOINT T=\"MATERIAL 1 \"");
    std::vector<std::array<double, 2>> at;
    for (int k = 0; k < c.nodes; ++k) {
      std::istringstream in(lines[static_cast<size_t>(3 + k)]);
      double x, y, u;
      in >> x >> y >> u;
      EXPECT_NEAR(u, field(x, y), 1e-4);
      at.push_back({x, y});
    }
    double area = 0;
    for (int s = 0; s < c.pieces; ++s) {
      std::istringstream in(lines[static_cast<size_t>(3 + c.nodes + s)]);
      int n[3];
      in >> n[0] >> n[1] >> n[2];
      // Checked with ASSERT because the numbers index the point list right after. The file counts
      // nodes from 1, the list from 0.
      for (int k : n) ASSERT_TRUE(k >= 1 && k <= c.nodes) << k;
      const auto &p = at[static_cast<size_t>(n[0] - 1)], &q = at[static_cast<size_t>(n[1] - 1)],
                 &r = at[static_cast<size_t>(n[2] - 1)];
      // Half the cross product of two edges, taken without its sign, so the direction in which a
      // piece lists its corners does not matter.
      const double piece =
          0.5 * std::fabs((q[0] - p[0]) * (r[1] - p[1]) - (r[0] - p[0]) * (q[1] - p[1]));
      // A piece made of three nodes on one straight edge adds nothing to the sum, so the total
      // alone would not reveal it.
      EXPECT_GT(piece, 1e-6) << s;
      area += piece;
    }
    EXPECT_NEAR(area, 1.0, 1e-5) << static_cast<int>(c.basis);
  }
}

// A two-node line cell has no triangles to split into. The export raises, and the capture in scope
// records the message before the exception reaches EXPECT_THROW.
TEST_F(FeExport, ALineMeshCannotBeLinearized) {
  mfix::add_node(mesh(), 0, 0);
  mfix::add_node(mesh(), 1, 0);
  mfix::add_cell(mesh(), basisfun_code::lin2, {1, 2}, 1);
  compile(1);
  raise_capture capture;
  EXPECT_THROW(tecplot(), vem_recovery);
  EXPECT_EQ(raise_capture::last().message, "Can't Linearize Basis");
}

TEST_F(FeExport, TheTransferFileHasABlockPerRegionAndEndsWithNoNodes) {
  two_regions();
  the_plot().kind = plot_transfer;
  doplot_job job{};
  job.problem = problem_;
  job.p = &the_plot();
  doplot_kinds[plot_transfer](job);
  doplot_kinds[plot_transfer](job);  // written anew, never with a counter
  const std::string f = dir_.path() + "/heat_04.dat";
  const auto lines = lines_of(read_file(f));
  std::vector<std::string> body;
  bool in_header = true;
  // Node lines by their values: the real formatter pads them to its columns.
  auto values = [](const std::string& l) {
    std::istringstream in(l);
    std::string out;
    for (double v; in >> v;) {
      char t[32];
      std::snprintf(t, sizeof t, "%.12g ", v);
      out += t;
    }
    return out;
  };
  for (const std::string& l : lines) {
    // Only lines with a decimal point are normalised; counts and connectivity have to match to the
    // blank. The closing brace is tested after the push, so it ends the header without becoming
    // part of the body.
    if (!in_header) body.push_back(l.find('.') != std::string::npos ? values(l) : l);
    if (l == "}") in_header = false;
  }
  ASSERT_EQ(lines[0], "{");
  // Five lines are needed before body[3] and body[4] can be read. These two go into the expected
  // list as they are and are only required not to be empty.
  ASSERT_GE(body.size(), 5u);
  EXPECT_FALSE(body[3].empty());  // the coordinate names
  EXPECT_FALSE(body[4].empty());
  // Region 2 lists its nodes (0,0), (2,1) and (0,1) under the new numbers 1 to 3, so both cell
  // lines read the same. The block with 0 nodes closes the list of regions.
  const std::vector<std::string> expected = {"Quorvex Transfer File",
                                             "Heat flow",
                                             " 2 DIMENSIONS",
                                             body[3],
                                             body[4],
                                             " 4 BASIS",
                                             " 3 DOF",
                                             " 1 VARIABLES",
                                             "u",
                                             " 3 NODES",
                                             "0 0 1 ",
                                             "2 0 5 ",
                                             "2 1 8 ",
                                             " 1 CELLS",
                                             " 4 1 2 3",
                                             " 3 NODES",
                                             "0 0 1 ",
                                             "2 1 8 ",
                                             "0 1 4 ",
                                             " 1 CELLS",
                                             " 4 1 2 3",
                                             " 0 NODES"};
  EXPECT_EQ(body, expected);
  EXPECT_EQ(the_plot().export_writes, 2);
}

// Under a file-size limit in a child, the export of kind fails: the failure is reported
// with the file's name and the file keeps what it held (a MERGE append is cut back, a new
// file never replaces the older one).
[[noreturn]] void limited_child(pde* problem, plot& p, uint8_t kind, const std::string& f,
                                rlim_t limit) {
  ::signal(SIGXFSZ, SIG_IGN);
  // Read before the export runs, so that the comparison afterwards is against exactly what the
  // failing write found.
  const std::string before = read_file(f);
  struct rlimit lim = {limit, limit};
  ::setrlimit(RLIMIT_FSIZE, &lim);
  doplot_job job{};
  job.problem = problem;
  job.p = &p;
  int code = raise_capture_run([&] { doplot_kinds[kind](job); });
  const std::string& m = raise_capture::last().message;
  bool ok = code == vem_code_reported && m == "Can't write Export File " + f + ": File too large";
  ok = ok && read_file(f) == before;
  std::fprintf(stderr, ok ? "kept\n" : "not kept: %s\n", m.c_str());
  std::_Exit(ok ? 0 : 1);
}

TEST_F(FeExport, AFailedWriteKeepsWhatTheDiskHad) {
  two_regions();
  the_plot().flags |= plot_flag_merge;
  // This first merged write succeeds and sets the count to 1, so the write in the child is an
  // append to the same file.
  const std::string f = tecplot();
  const rlim_t size = static_cast<rlim_t>(read_file(f).size());
  // A zone line and its nodes pass 40 bytes, so the append fails.
  EXPECT_EXIT(limited_child(problem_, the_plot(), plot_tecplot, f, size + 40),
              ::testing::ExitedWithCode(0), "kept");
  // The transfer file has the same name as the merged TECPLOT file, heat_04.dat. That does no harm
  // to the check, since the child compares with what it reads itself. A complete transfer file of
  // this mesh is longer than 100 bytes, so the limit is sure to strike.
  the_plot().kind = plot_transfer;
  doplot_job job{};
  job.problem = problem_;
  job.p = &the_plot();
  doplot_kinds[plot_transfer](job);
  const std::string t = dir_.path() + "/heat_04.dat";
  EXPECT_EXIT(limited_child(problem_, the_plot(), plot_transfer, t, 100),
              ::testing::ExitedWithCode(0), "kept");
}

}  // namespace
