// The MONITORS, PLOTS and HISTORIES sections, parsed with the statement actions installed:
// the plot records each statement makes, the clauses that fill them, the plot times and the
// refusals at their script positions.
#include <cmath>
#include <string>
#include <vector>

#include "action_binding.h"
#include "actions_fixture.h"
#include "plots/plot.h"
#include "runtime/vem_alloc.h"
#include "script/rdomain.h"
#include "script/rdomain3.h"
#include "script/rdplot.h"
#include "solve/solvdat.h"
#include "windows_part.h"

namespace {

// Parses small two-region problems followed by plot sections, then compares the plot records with
// what the statements asked for. script assembles the source text, parse runs it with the
// boundary, extrusion, time and plot actions bound, and the checks read the result from the
// problem's plot part. There plots, domains and time lists are numbered from 1, and a plot holds
// the number of its domain, which several plots may share. parse comes from the base fixture;
// parse_input is a single pass over an existing stream, for the test that counts memory.
class PlotTest : public ActionTest {
 protected:
  void SetUp() override {
    // The plot and solver parts are registered before the base SetUp, and the actions bound after
    // it; the tests reach these parts through the problem as plt and solv.
    plot_register_part();
    solvdat_register_part();
    ActionTest::SetUp();
    rdomain_register();
    bind_actions({script_actions::boundaries, script_actions::extrusion,
                  script_actions::time_and_end, script_actions::plots});
  }

  // A parse of a text stream made once, as parse does it.
  void parse_input(uint16_t in) {
    // The old problem goes first and a new one is built in its place. The name table and the node
    // pool must both belong to the new problem before reading starts, or the parse would work on
    // storage that has just been freed.
    pdedat_free_pde(problem_);
    register_windows_part();
    problem_ = pdedat_new_pde((dir_ + "/main.pde").c_str());
    pdedat_current = problem_;
    problem_->solv->opt.nodelimit = 100000;
    symtab_resize(problem_->sym->ids, 1);
    trees_pool_use(&problem_->sym->nodes);
    rdpde_select_input(test_context(), in, &problem_->sym->ids);
    parse_fresh();
  }

  plotdat& plots() { return *problem_->plt; }
  // Records count from 1, so the last has the number count; at least one plot must exist.
  plot& last() { return plots().plots(plots().plots.count); }
  plot_domain& domain_of(const plot& r) { return plots().domains(r.domain); }
  std::vector<double> times(int k) {
    const vectord& v = plots().times(k).times;
    return std::vector<double>(v.data, v.data + v.length);
  }
};

// A steady problem on two unit squares side by side, with the given coordinates, time range
// and SELECT section, and the plot sections after it.
std::string script(const std::string& sections, const char* coords = "CARTESIAN2",
                   const char* time = "", const char* select = "") {
  return std::string("TITLE 't'\n") + select + "COORDINATES " + coords +
         "\nVARIABLES U\nDEFINITIONS\n  K = 2\nEQUATIONS\n  U: " +
         (time[0] != 0 ? "DT(U) = DIV(GRAD(U))\n" : "DIV(GRAD(U)) = 0\n") + time +
         (std::string(coords) == "CARTESIAN3" ? "EXTRUSION Z = 0, 1 " : "") +
         "BOUNDARIES\n  REGION 1 'LEFT'\n    START 'OUTER' (0,0) LINE TO (1,0) TO (1,1) TO (0,1)"
         " TO FINISH\n  REGION 2 'RIGHT'\n    START(1,0) LINE TO (2,0) TO (2,1) TO (1,1) TO "
         "FINISH\n" +
         sections + "END\n";
}

std::string strings_of(const strings& s) { return strings_text(s); }
std::vector<std::string> list_of(const strlist& l) {
  std::vector<std::string> r;
  for (int32_t k = 1; k <= l.count; ++k) r.push_back(strings_text(strlist_entry(l, k)));
  return r;
}

// Statement to record: kind, first grid count, flags, title and log code.
TEST_F(PlotTest, EachStatementMakesItsRecord) {
  struct row {
    const char* statement;
    uint8_t kind;
    uint16_t grid;
    uint32_t flags;
    const char* title;
    uint8_t log;
    std::vector<std::string> texts;
  } rows[] = {
      {"CONTOUR(U)", plot_contour, 51, 0, "CONTOUR(U)", 0, {"U"}},
      {"CONTOUR( U+K )  PAINTED LOGLIN",
       plot_contour,
       51,
       plot_flag_painted,
       "CONTOUR( U+K )",
       6,
       {"U+K"}},
      {"SURFACE(U) MESH LOG", plot_surface, 41, plot_flag_mesh, "SURFACE(U)", 1, {"U"}},
      {"GRID(X+U, Y) NORM", plot_grid, 0, plot_flag_norm, "GRID(X+U, Y)", 0, {"X+U", "Y"}},
      {"VECTOR(DX(U), DY(U)) NOTIPS",
       plot_vector,
       31,
       plot_flag_notips,
       "VECTOR(DX(U), DY(U))",
       0,
       {"DX(U), DY(U)"}},
      {"VECTOR(GRAD(U)) BLACK", plot_vector, 31, 0, "VECTOR(GRAD(U))", 0, {"GRAD(U)"}},
      {"STREAMLINE(X, Y)", plot_flow, 51, 0, "STREAMLINE(X, Y)", 0, {"X", "Y"}},
      {"SUMMARY", plot_summary, 0, 0, "SUMMARY", 0, {}},
      {"SUMMARY('Totals') EMF", plot_summary, 0, plot_flag_emf, "Totals", 0, {}},
      {"ELEVATION(U, 2*U) FROM (0,0) TO (1,1) LOGLIN",
       plot_elevation,
       101,
       0,
       "ELEVATION(U, 2*U)",
       4,
       {"U", "2*U"}},
      {"ELEVATION(U) ON 'OUTER' LOG", plot_elevation, 101, 0, "ELEVATION(U)", 2, {"U"}},
      {"CDF(U, K) LINLOGLOG", plot_cdf, 21, 0, "CDF(U, K)", 3, {"U", "K"}},
      {"TECPLOT(U)", plot_tecplot, 0, plot_flag_merge, "TECPLOT(U)", 0, {"U"}},
      {"TABLE(U) AS 'values' XSTEREO",
       plot_table_export,
       51,
       plot_flag_xstereo,
       "values",
       0,
       {"U"}},
      {"TRANSFER(U, K) AS out MERGE NOMERGE", plot_transfer, 51, 0, "OUT", 0, {"U", "K"}},
  };
  for (const row& r : rows) {
    // The plot families get different grid sizes, so grid[0] shows which setting was used: 51 for
    // CONTOUR, 41 for SURFACE, 31 for VECTOR, 101 for ELEVATION, 21 for CDF. GRID and SUMMARY take
    // none and show 0.
    parse(script(
        std::string("PLOTS\n  ") + r.statement + "\n", "CARTESIAN2", "",
        "SELECT CONTOURGRID=51 SURFACEGRID=41 VECTORGRID=31 ELEVATIONGRID=101 CDFGRID=21\n"));
    ASSERT_EQ(plots().plots.count, 1) << r.statement;
    const plot& p = last();
    EXPECT_EQ(p.index, 1);
    EXPECT_EQ(p.kind, r.kind) << r.statement;
    EXPECT_EQ(domain_of(p).grid[0], r.grid) << r.statement;
    // Compared whole, so a flag too many fails as well: NOMERGE after MERGE must leave 0, while
    // TECPLOT has the merge flag without being asked.
    EXPECT_EQ(p.flags, r.flags) << r.statement;
    EXPECT_EQ(strings_of(p.title), r.title) << r.statement;
    // The code depends on the kind of plot as well as the word: LOG is 1 on a surface but 2 on an
    // elevation, LOGLIN 6 on a contour but 4 on an elevation.
    EXPECT_EQ(p.log_code, r.log) << r.statement;
    EXPECT_EQ(list_of(p.expr_texts), r.texts) << r.statement;
    // VECTOR(DX(U), DY(U)) counts as one expression made of a pair, so its text holds the comma;
    // GRID and STREAMLINE have two separate ones.
    EXPECT_EQ(p.exprs.length, static_cast<int32_t>(r.texts.size())) << r.statement;
    EXPECT_EQ(p.owner, problem_);
    EXPECT_EQ(p.list_position, 1);
    // A plot of this table goes either into exports or into list; list_position is its place in
    // the one it joined, hence 1 in both cases.
    const bool exported = plot_is_export(r.kind);
    EXPECT_EQ(plots().exports.length, exported ? 1 : 0) << r.statement;
    EXPECT_EQ(plots().list.length, exported ? 0 : 1) << r.statement;
  }
  EXPECT_EQ(last().color_mode, 0);
  parse(script("PLOTS\n  VECTOR(GRAD(U)) BLACK\n  CONTOUR(U) GRAY\n"));
  EXPECT_EQ(plots().plots(1).color_mode, 2);
  EXPECT_EQ(plots().plots(2).color_mode, 1);
  EXPECT_EQ(domain_of(plots().plots(1)).vector, 1);
  EXPECT_EQ(tree_text(plots().plots(1).exprs[1]), "grad(U)");
}

TEST_F(PlotTest, SettingsOfTheProblemGiveTheDefaultFlags) {
  parse(
      script("PLOTS\n  CONTOUR(U)\n  SURFACE(U)\n  ELEVATION(U) FROM (0,0) TO (1,0)\n"
             "  GRID(X,Y)\n",
             "CARTESIAN2", "", "SELECT PAINTED PLOTINTEGRATE NOTIPS PRINTMERGE LOGLIMIT=9\n"));
  // NOTIPS and PRINTMERGE reach all four plots. PAINTED stops at the contour and the surface, and
  // PLOTINTEGRATE leaves out the grid.
  const uint32_t common = plot_flag_notips | plot_flag_merge;
  EXPECT_EQ(plots().plots(1).flags, common | plot_flag_painted | plot_flag_integrate);
  EXPECT_EQ(plots().plots(2).flags, common | plot_flag_painted | plot_flag_integrate);
  EXPECT_EQ(plots().plots(3).flags, common | plot_flag_integrate);
  EXPECT_EQ(plots().plots(4).flags, common);
  EXPECT_EQ(plots().plots(1).log_limit, 9);
  EXPECT_EQ(domain_of(plots().plots(1)).surface_flag, 1);  // painted contours
  EXPECT_EQ(domain_of(plots().plots(2)).surface_flag, 1);
  EXPECT_EQ(domain_of(plots().plots(3)).surface_flag, 0);
  // Grids have a paint setting of their own: PAINTED left the grid above unpainted, PAINTGRID
  // paints it.
  parse(script("PLOTS\n  GRID(X,Y)\n", "CARTESIAN2", "", "SELECT PAINTGRID\n"));
  EXPECT_EQ(last().flags, plot_flag_painted);
}

TEST_F(PlotTest, ModifiersFillTheRecord) {
  parse(
      script("PLOTS\n"
             "  CONTOUR(U) PRINT(20) FILE 'u.txt' FORMAT='#1' LOG(4) RANGE(0, K) PRINTONLY\n"
             "  SURFACE(U) PRINT(5, 7) POINTS=(11, 12, 13) FIXED RANGE=(-1, 1) VIEWPOINT(1,2,30)\n"
             "  CONTOUR(U) EXPORT INTERACTIVE PSTEREO RGSTEREO ZOOM\n"
             "  TABLE(U) FILE='t.txt'\n"));
  const plot& a = plots().plots(1);
  EXPECT_EQ(a.print_counts[0], 20);
  // A single count in PRINT serves the first two entries; the third stays 0.
  EXPECT_EQ(a.print_counts[1], 20);
  EXPECT_EQ(a.print_counts[2], 0);
  EXPECT_EQ(a.flags, plot_flag_print | plot_flag_print_only | plot_flag_file | plot_flag_format);
  EXPECT_EQ(strings_of(a.file_name), "u.txt");
  EXPECT_EQ(strings_of(a.format), "#1");
  EXPECT_EQ(a.format_pos.line, 14);
  EXPECT_EQ(a.log_code, 1);
  EXPECT_EQ(a.log_limit, 4);
  EXPECT_EQ(tree_text(a.range_low), "0");
  EXPECT_EQ(tree_text(a.range_high), "K");
  const plot& b = plots().plots(2);
  EXPECT_EQ(b.print_counts[0], 5);
  EXPECT_EQ(b.print_counts[1], 7);
  // FIXED goes into the flags with the range; POINTS does not, since it belongs to the domain,
  // where another value makes another domain.
  EXPECT_EQ(b.flags, plot_flag_print | plot_flag_fixed_range);
  const plot_domain& bd = domain_of(b);
  EXPECT_EQ(bd.grid[0], 11);
  EXPECT_EQ(bd.grid[1], 12);
  EXPECT_EQ(bd.grid[2], 13);
  EXPECT_EQ(tree_text(b.range_low), "-1");
  EXPECT_EQ(b.viewpoint[0], 1);
  EXPECT_EQ(b.viewpoint[1], 2);
  EXPECT_NEAR(b.viewpoint[2], M_PI / 3, 1e-15);  // 90 - 30 degrees
  const plot& c = plots().plots(3);
  // EXPORT sets the print flag, and a bare ZOOM without a box sets zoom_only in place of the two
  // axis flags.
  EXPECT_EQ(c.flags, plot_flag_print | plot_flag_interactive | plot_flag_pstereo |
                         plot_flag_rgstereo | plot_flag_zoom_only);
  // An export that writes a file needs no PRINT.
  EXPECT_EQ(plots().plots(4).flags, plot_flag_file);
  EXPECT_EQ(strings_of(plots().plots(4).file_name), "t.txt");
}

TEST_F(PlotTest, SurfacesStartAtTheProblemsViewpoint) {
  parse(script("PLOTS\n  SURFACE(U)\n", "CARTESIAN2", "", "SELECT VIEWPOINT(3, 4, 60)\n"));
  EXPECT_EQ(last().viewpoint[0], 3);
  EXPECT_EQ(last().viewpoint[1], 4);
  EXPECT_NEAR(last().viewpoint[2], M_PI / 6, 1e-15);
}

TEST_F(PlotTest, ReportsKeepTheirLabels) {
  parse(
      script("PLOTS\n  CONTOUR(U) REPORT (K*2) REPORT U+1 AS 'sum' REPORT 'text'"
             " REPORT('(kept)') REPORT 'K)' REPORT K AS name\n"));
  const plot& r = last();
  // A label loses one enclosing pair of brackets, even inside a quoted text, so '(kept)' gives
  // kept; the lone bracket in 'K)' stays. A name after AS is upper-cased, a quoted label is not.
  EXPECT_EQ(list_of(r.report_labels),
            (std::vector<std::string>{"K*2", "sum", "text", "kept", "K)", "NAME"}));
  ASSERT_EQ(r.reports.length, 6);
  EXPECT_EQ(tree_text(r.reports[1]), "K*2");
  // A report that is just text has no tree, but it still takes an entry, so reports and labels
  // keep the same numbering.
  EXPECT_EQ(r.reports[3], nullptr);
  EXPECT_EQ(r.reports[4], nullptr);
}

TEST_F(PlotTest, ZoomBoxesAndRegionsSetTheDomainBox) {
  parse(
      script("PLOTS\n  CONTOUR(U) ZOOM(0.5, 0.25, 1, 2)\n  CONTOUR(U) ZOOM(2, 1, 1, 1)\n"
             "  CONTOUR(U) ON 'right'\n  CONTOUR(U) ON REGION 1\n"));
  const plot& a = plots().plots(1);
  const plot_domain& z = domain_of(a);
  EXPECT_EQ(z.zoomed, 1);
  EXPECT_EQ(z.box_from_mesh, 0);
  // The arguments are a corner and a size, the box is two corners: x runs from 0.5 to 0.5 + 1 =
  // 1.5 and y from 0.25 to 0.25 + 2 = 2.25. The box is not cut to the domain, which ends at y = 1.
  EXPECT_EQ(std::vector<double>(z.box, z.box + 6),
            (std::vector<double>{0.5, 0.25, 0, 1.5, 2.25, 0}));
  EXPECT_EQ(a.flags, plot_flag_zoom_x | plot_flag_zoom_y);
  EXPECT_EQ(strings_of(a.zoom_text), "ZOOM(0.5, 0.25, 1, 2)");
  // A box touching the domain's corner is accepted.
  EXPECT_EQ(domain_of(plots().plots(2)).box[0], 2);
  const plot_domain& r = domain_of(plots().plots(3));
  // Region names match in any case, here 'right' for 'RIGHT', while zoom_text below keeps the
  // script's spelling.
  EXPECT_EQ(r.region, 2);
  const rect3d& right = problem_->dom->regions(2).box;
  EXPECT_EQ(std::vector<double>({r.box[0], r.box[1], r.box[3], r.box[4]}),
            (std::vector<double>{right.xlo, right.ylo, right.xhi, right.yhi}));
  EXPECT_NEAR(r.box[0], 1, 0.01);
  EXPECT_NEAR(r.box[4], 1, 0.01);
  EXPECT_EQ(strings_of(plots().plots(3).zoom_text), "ON 'right'");
  EXPECT_EQ(domain_of(plots().plots(4)).region, 1);
  EXPECT_EQ(domain_of(plots().plots(4)).box[3], problem_->dom->regions(1).box.xhi);
}

// Two contours share a plot domain; different POINTS or a zoom separate them.
TEST_F(PlotTest, EqualPlotDomainsAreShared) {
  parse(
      script("PLOTS\n  CONTOUR(U)\n  CONTOUR(K*U)\n  CONTOUR(U) POINTS=40\n"
             "  CONTOUR(U) ZOOM(0,0,1,1)\n  SURFACE(U)\n  CONTOUR(U+1)\n"));
  std::vector<int> got;
  for (int k = 1; k <= plots().plots.count; ++k) got.push_back(plots().plots(k).domain);
  // The last contour finds domain 1 again although three others were made in between, so the
  // search covers more than the latest domain.
  EXPECT_EQ(got, (std::vector<int>{1, 1, 2, 3, 4, 1}));
  EXPECT_EQ(plots().domains.count, 4);
}

TEST_F(PlotTest, ElevationPathsHoldTheirPlanes) {
  parse(script("PLOTS\n  ELEVATION(U) FROM (0,0.5) TO (2,0.5)\n"));
  const plot_path& l = domain_of(last()).path;
  EXPECT_EQ(domain_of(last()).line, 1);
  EXPECT_EQ(l.length, 2);
  EXPECT_EQ(std::vector<double>(l.unit, l.unit + 3), (std::vector<double>{1, 0, 0}));
  // n = (dy, -dx, 0) and c = -(n.a): the line y = 0.5.
  EXPECT_EQ(std::vector<double>(l.plane, l.plane + 4), (std::vector<double>{0, -1, 0, 0.5}));
  ASSERT_EQ(last().data4.length, 1);
  EXPECT_EQ(last().data4(1).length, 1);     // one expression
  EXPECT_EQ(last().data4(1)(1).length, 1);  // one variable

  parse(script("PLOTS\n  ELEVATION(U) FROM (0,0,0) TO (1,2,2)\n", "CARTESIAN3"));
  const plot_path& m = domain_of(last()).path;
  // sqrt(1 + 4 + 4) = 3, so the direction is (1/3, 2/3, 2/3). Leaving out the smallest component
  // keeps the divisor s at sqrt(2/3) or more, so it cannot come near zero.
  EXPECT_EQ(m.length, 3);
  // Smallest component x: n = (0, dz, -dy)/s with s = sqrt(1 - dx^2).
  const double s = std::sqrt(1 - 1.0 / 9);
  EXPECT_NEAR(m.plane[0], 0, 1e-15);
  EXPECT_NEAR(m.plane[1], (2.0 / 3) / s, 1e-15);
  EXPECT_NEAR(m.plane[2], -(2.0 / 3) / s, 1e-15);
  // The second plane's normal is d x n; both planes hold both ends.
  for (const double* p : {m.plane, m.side})
    for (const double* e : {m.from, m.to})
      EXPECT_NEAR(p[0] * e[0] + p[1] * e[1] + p[2] * e[2] + p[3], 0, 1e-12);
  EXPECT_NEAR(m.side[0] * m.plane[0] + m.side[1] * m.plane[1] + m.side[2] * m.plane[2], 0, 1e-15);
  EXPECT_NEAR(std::hypot(m.side[0], m.side[1], m.side[2]), 1, 1e-12);  // of two unit vectors
}

TEST_F(PlotTest, CutPlanesOfEquations) {
  // Planes are a unit normal and a constant. 2*Y = K with K = 2 is divided by 2 and gives y - 1 =
  // 0; X + Z = 1 has a normal of length sqrt(2), so the 1 too becomes sqrt(1/2). axis is 1 to 3
  // when the normal lies along x, y or z, else 0.
  struct row {
    const char* clause;
    std::vector<double> plane;
    uint8_t axis;
    std::vector<double> first, second;
  } rows[] = {
      {"ON X = 0.5", {1, 0, 0, -0.5}, 1, {0, 1, 0}, {0, 0, 1}},
      {"ON 2*Y = K", {0, 1, 0, -1}, 2, {1, 0, 0}, {0, 0, 1}},
      {"ON Z = 0", {0, 0, 1, 0}, 3, {1, 0, 0}, {0, 1, 0}},
      {"ON X + Z = 1",
       {M_SQRT1_2, 0, M_SQRT1_2, -M_SQRT1_2},
       0,
       {0, 1, 0},
       {-M_SQRT1_2, 0, M_SQRT1_2}},
  };
  for (const row& r : rows) {
    parse(script(std::string("PLOTS\n  CONTOUR(U) ") + r.clause + "\n", "CARTESIAN3"));
    const plot_domain& d = domain_of(last());
    EXPECT_EQ(d.cut, 1) << r.clause;
    EXPECT_EQ(d.box_from_mesh, 0) << r.clause;
    EXPECT_EQ(d.plane_axis, r.axis) << r.clause;
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(d.cutplane.plane[k], r.plane[size_t(k)], 1e-15) << r.clause;
    for (int k = 0; k < 3; ++k) {
      // The in-plane axes of an aligned plane are the other two coordinate axes in order; for the
      // slanted plane the second is the normal crossed with the first, (-0.707, 0, 0.707).
      EXPECT_NEAR(d.cutplane.axis1[k], r.first[size_t(k)], 1e-15) << r.clause;
      EXPECT_NEAR(d.cutplane.axis2[k], r.second[size_t(k)], 1e-15) << r.clause;
    }
    EXPECT_EQ(strings_of(last().zoom_text), r.clause);
  }
  parse(script("PLOTS\n  CONTOUR(U) ON SURFACE 1\n", "CARTESIAN3"));
  const plot_domain& s = domain_of(last());
  EXPECT_EQ(s.surface, 1);
  EXPECT_EQ(std::vector<double>(s.cutplane.plane, s.cutplane.plane + 4),
            (std::vector<double>{0, 0, 1, 0}));
}

TEST_F(PlotTest, PlotTimes) {
  const char* time = "TIME 0 TO 1\n";
  parse(
      script("PLOTS\n  FOR T = 0 BY 0.3 TO 1\n  CONTOUR(U)\n  FOR TIME = 0 BY 0.25 TO 1\n"
             "  SURFACE(U)\n  CONTOUR(U)\n  FOR CYCLE = 5\n  SURFACE(U)\n"
             "  FOR T = 0.5, 0.7 0.9\n  CONTOUR(U)\n",
             "CARTESIAN2", time));
  ASSERT_EQ(plots().times.count, 4);
  const std::vector<double> first = times(1);
  // After 0.9 a further step of 0.3 would pass the end, so the TO time itself closes the list:
  // five times, not four.
  ASSERT_EQ(first.size(), 5u);
  EXPECT_EQ(first[0], 0);
  EXPECT_NEAR(first[1], 0.3, 1e-15);
  EXPECT_NEAR(first[2], 0.6, 1e-15);
  EXPECT_NEAR(first[3], 0.9, 1e-15);
  EXPECT_EQ(first[4], 1);
  // Here the steps meet the end, and 1 is listed once.
  EXPECT_EQ(times(2), (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
  EXPECT_EQ(plots().times(3).cycle, 5);
  EXPECT_EQ(times(3), std::vector<double>{});
  EXPECT_EQ(times(4), (std::vector<double>{0.5, 0.7, 0.9}));
  const vectorn& two = plots().times(2).plots;
  // A FOR holds for the plots after it up to the next FOR, so the second list serves plots 2 and
  // 3.
  EXPECT_EQ(std::vector<int>(two.data, two.data + two.length), (std::vector<int>{2, 3}));
  EXPECT_EQ(plots().lastplot, 1);
  EXPECT_EQ(plots().times(1).monitor, 0);
  parse(script("MONITORS\n  FOR T = 1 BY -0.5 TO 0\n  CONTOUR(U)\n", "CARTESIAN2", time));
  // A negative step is allowed when it leads to the end: 1, 0.5, 0.
  EXPECT_EQ(times(1), (std::vector<double>{1, 0.5, 0}));
  EXPECT_EQ(plots().times(1).monitor, 1);
  EXPECT_EQ(last().flags, plot_flag_monitor);
  EXPECT_EQ(plots().monitors.length, 1);
}

TEST_F(PlotTest, HistoriesCollectTheirPoints) {
  parse(script("HISTORIES\n  HISTORY(U, K) AT (0.5,0.5) (1,1), (1.5,0.5) AT (0,0) PRINT\n",
               "CARTESIAN2", "TIME 0.5 TO 1\n"));
  const plot& h = last();
  EXPECT_EQ(h.kind, plot_history);
  EXPECT_EQ(strings_of(h.title), "HISTORY(U, K)");
  // Points gather from both AT clauses, with or without a comma between them, in the order
  // written.
  ASSERT_EQ(h.history_points.count, 4);
  EXPECT_EQ(h.history_points(3).x, 1.5);
  EXPECT_EQ(plots().histories.length, 1);
  EXPECT_EQ(plots().list.length, 1);
  EXPECT_EQ(times(1), std::vector<double>{0.5});  // the start time
  ASSERT_EQ(h.data3.length, 2);                   // per expression
  EXPECT_EQ(h.data3(2).length, 4);                // per point
}

// A fault in one clause is reported at that clause, such as column 14 after CONTOUR(U); one that
// concerns the whole statement, such as a missing plot time or a missing plane in 3D, is reported
// at its first word, column 3. An unknown region or boundary name is placed at the quoted name.
// ZOOM(3, 0, 1, 1) starts right of the domain, which ends at x = 2, and is refused as empty. A
// step of 1e-6 from 0 to 1 would need a million times, past the limit of 100000.
TEST_F(PlotTest, RefusalsAtTheirPositions) {
  const char* time = "TIME 0 TO 1\n";
  // The PLOTS section starts on line 13 of the steady script, line 14 of the timed one.
  expect_errors({
      {script("PLOTS\n  CONTOUR(U)\n", "CARTESIAN2", time), "No Plot Time Specified", 15, 3},
      {script("PLOTS\n  CONTOUR(U) FILE 'u.txt'\n"), "PRINT not specified", 14, 14},
      {script("PLOTS\n  CONTOUR(U) BOLD\n"), "Illegal Name", 14, 14},
      {script("PLOTS\n  CONTOUR(U) LIN(3)\n"), "Illegal Name", 14, 14},
      {script("PLOTS\n  CONTOUR(U) LOG=3\n"), "Illegal Name", 14, 14},
      {script("PLOTS\n  CONTOUR(U) PRINT *\n"),
       "* option no longer supported.\nUse PRINT or TRANSFER", 14, 20},
      {script("PLOTS\n  CONTOUR(U) ZOOM(3, 0, 1, 1)\n"), "Empty ZOOM Box", 14, 14},
      {script("PLOTS\n  CONTOUR(U) ZOOM(0, 0, -5, 1)\n"), "Empty ZOOM Box", 14, 14},
      {script("PLOTS\n  CONTOUR(U) ZOOM(0, 0, 0, 1, 1, 1)\n"), "3D ZOOM Box in 2D geometry", 14,
       14},
      {script("PLOTS\n  CONTOUR(U) ON 'middle'\n"), "middle is not a Region Name.", 14, 17},
      {script("PLOTS\n  ELEVATION(U) ON 'LEFT'\n"), "LEFT is not a Boundary Name.", 14, 19},
      {script("PLOTS\n  ELEVATION(U) ON REGION 1\n"), "Illegal PLOT Qualifier", 14, 16},
      {script("PLOTS\n  CONTOUR(U) ON SURFACE 1\n"), "Illegal PLOT Qualifier", 14, 14},
      {script("PLOTS\n  CONTOUR(U) ON X*Y = 1\n", "CARTESIAN3"), "Illegal PLOT Qualifier", 14, 14},
      {script("PLOTS\n  CONTOUR(U) ON X = 7\n", "CARTESIAN3"), "Illegal PLOT Qualifier", 14, 14},
      {script("PLOTS\n  CONTOUR(U) ON SURFACE 'top'\n", "CARTESIAN3"), "UNKNOWN SURFACE NAME.", 14,
       25},
      {script("PLOTS\n  CONTOUR(U)\n", "CARTESIAN3"), "2D Localization Required", 14, 3},
      {script("PLOTS\n  HISTORY(U) AT (0,0)\n"), "Problem is neither time dependent nor staged.",
       14, 3},
      {script("PLOTS\n  TECPLOT(U)\n", "CARTESIAN2", "", "SELECT CUBIC\n"),
       "Can't Generate TECPLOT Output from CUBIC basis", 15, 3},
      {script("PLOTS\n  FOR X = 1\n", "CARTESIAN2", time), "Illegal name", 15, 7},
      {script("PLOTS\n  FOR CYCLE = 2 3\n", "CARTESIAN2", time), "Mixed Plot Time Forms", 15, 17},
      {script("PLOTS\n  FOR CYCLE = 2 BY 1 TO 4\n", "CARTESIAN2", time), "Mixed Plot Time Forms",
       15, 17},
      {script("PLOTS\n  FOR T = 0 BY -0 TO 1\n", "CARTESIAN2", time), "ZERO INTERVAL", 15, 17},
      // A step away from the end, or none towards it, would list times without end.
      {script("PLOTS\n  FOR T = 0 BY -0.1 TO 1\n", "CARTESIAN2", time),
       "BY Interval Does Not Lead To The TO Time", 15, 17},
      {script("PLOTS\n  FOR T = 1 BY 0.1 TO 1\n", "CARTESIAN2", time),
       "BY Interval Does Not Lead To The TO Time", 15, 16},
      {script("PLOTS\n  FOR T = 0 BY 1e-6 TO 1\n", "CARTESIAN2", time),
       "More than 100000 Plot Times", 15, 16},
  });
}

// Titles and labels are cut from one stream: a statement reaching into an included file keeps
// what its own stream holds of it.
TEST_F(PlotTest, AStatementAcrossAnIncludeKeepsItsOwnText) {
  // The second expression and the closing bracket lie in this file, so the main stream holds
  // nothing of them; AS still sets the title, as a string value and not a cut of the source.
  write("rest.inc", "  2*U) AS 'mine'\n");
  parse(script("PLOTS\n  ELEVATION(U,\n#INCLUDE 'rest.inc'\n  FROM (0,0) TO (1,0)\n"));
  // The second expression's text starts after the comma: nothing of it is on that line.
  EXPECT_EQ(list_of(last().expr_texts), (std::vector<std::string>{"U", ""}));
  EXPECT_EQ(strings_of(last().title), "mine");
  parse(
      script("PLOTS\n  ELEVATION(U,\n#INCLUDE 'rest.inc'\n  FROM (0,0) TO (1,0)\n"
             "  CONTOUR(U)\n"));
  EXPECT_EQ(strings_of(plots().plots(1).title), "mine");
  write("rest.inc", "  2*U)\n");
  parse(script("PLOTS\n  ELEVATION(U,\n#INCLUDE 'rest.inc'\n  FROM (0,0) TO (1,0)\n"));
  // With no AS the title is cut from the main stream, which ends at the comma on that line.
  EXPECT_EQ(strings_of(last().title), "ELEVATION(U,");
}

TEST_F(PlotTest, ThreeDimensionalPlotsNeedALocation) {
  // A contour needs a plane or a surface here, and without one it is refused as 2D Localization
  // Required; an elevation along its path, a grid, a CDF and a summary need no cut.
  parse(
      script("PLOTS\n  CONTOUR(U) ON Z = 0\n  CONTOUR(U) ON SURFACE 1\n"
             "  ELEVATION(U) FROM (0,0,0) TO (1,1,0)\n  GRID(X, Y, Z)\n  CDF(U)\n"
             "  SUMMARY REPORT(INTEGRAL(U))\n",
             "CARTESIAN3"));
  // A summary lists report values: it lies on no plane.
  EXPECT_EQ(plots().plots.count, 6);
}

TEST_F(PlotTest, TheShippedExampleIsFreedWithItsProblem) {
  const std::string text = shipped_example();
  ASSERT_FALSE(text.empty());
  // Made ahead of the first count, so the stream's memory stands in both totals.
  const uint16_t in = stream("heat.pde", text);
  // A first parse makes the buffers that outlive a problem.
  parse_input(in);
  pdedat_free_pde(problem_);
  // parse_input begins by freeing problem_, so a pointer left here would be freed twice.
  problem_ = nullptr;
  // Both counts are taken with no problem alive; after the second parse and free they must be
  // exactly the same, or part of a plot record outlived its problem.
  const int64_t start = vem_xmem;
  const int64_t nodes = trees_live_count();
  parse_input(in);
  ASSERT_EQ(plots().plots.count, 3);
  EXPECT_EQ(plots().plots(1).kind, plot_contour);
  EXPECT_EQ(plots().plots(2).kind, plot_vector);
  EXPECT_EQ(plots().plots(3).kind, plot_elevation);
  EXPECT_EQ(strings_of(plots().plots(3).title), "ELEVATION(TEMP)");
  EXPECT_EQ(domain_of(plots().plots(3)).line, 1);
  EXPECT_EQ(plots().domains.count, 3);
  pdedat_free_pde(problem_);
  problem_ = nullptr;
  EXPECT_EQ(vem_xmem, start);
  EXPECT_EQ(trees_live_count(), nodes);
}

}  // namespace
