// quature: volume and surface quadrature rules built from constants at start-up, the rule
// selection tables, and the tabulation of a basis at the rule points.
#include "fem/quature.h"

#include <cmath>
#include <cstring>

#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

using enum basisfun_code;

namespace {

// Point counts: volume rules 1 .. 11, then the surface rules side by side.
constexpr int volume_points = 2 + 3 + 5 + 7 + 9 + 3 + 4 + 7 + 13 + 5 + 15;
// Triangle sides take 3 * (2 + 3 + 5 + 7 + 9) = 78 points and tetrahedron faces 3 * 4 + 4 * 7 =
// 40, which with the 2 line ends gives 120. Both sums must change with any rule added or resized,
// because take hands out slots by count alone.
constexpr int surface_points = 2 + 3 * (2 + 3 + 5 + 7 + 9) + 3 * 4 + 4 * 7;

// The one backing store for all rules. Every quature_rule holds a pointer into it, so the points
// are shared and are not owned by whoever receives a rule.
quature_point pool[volume_points + surface_points];
int pool_used = 0;
// Slot 0 is not filled by any build function; rule number 0 stands for "no rule" in the selection
// tables.
quature_rule volume[quature_volume_rules + 1];
// Indexed by rule and side - 1. Lines fill two sides and triangles three; the remaining slots are
// left unfilled.
quature_rule surface[quature_surface_rules + 1][4];
// Indexed by dimension - 1, order - 1 and time dependence (0 steady, 1 transient); the entries are
// rule numbers.
uint8_t vselect[3][3][2];
uint8_t sselect[3][3][2];

// Blocks are consecutive and are not given back one by one; only resetting pool_used in
// quature_init_quadrature starts over.
quature_point* take(int n) {
  quature_point* p = pool + pool_used;
  pool_used += n;
  return p;
}

// A line rule from the L1 of each point and its weights; L2 = 1 - L1.
void line_rule(int r, int n, const double* x, const double* w) {
  // The weights of each rule sum to 1 (rule 1: 0.5 + 0.5), so a sum over the points is a mean over
  // the cell and still has to be multiplied by its length, area or volume.
  quature_point* p = take(n);
  for (int i = 0; i < n; ++i) p[i] = {{x[i], 1.0 - x[i], 0, 0, 0}, w[i]};
  volume[r] = {static_cast<uint16_t>(n), p};
}

// A triangle rule from (L1, L2) pairs; L3 = 1 - L1 - L2.
void tri_rule(int r, int n, const double (*t)[2], const double* w) {
  quature_point* p = take(n);
  // The last coordinate is derived rather than stored, so the coordinates sum to 1 up to rounding.
  // For rule 7, (0.6, 0.2) becomes (0.6, 0.2, 0.2).
  for (int i = 0; i < n; ++i) p[i] = {{t[i][0], t[i][1], 1.0 - t[i][0] - t[i][1], 0, 0}, w[i]};
  volume[r] = {static_cast<uint16_t>(n), p};
}

// A tetrahedron rule from (L1, L2, L3) triples; L4 = 1 - L1 - L2 - L3.
void tet_rule(int r, int n, const double (*t)[3], const double* w) {
  quature_point* p = take(n);
  for (int i = 0; i < n; ++i)
    p[i] = {{t[i][0], t[i][1], t[i][2], 1.0 - t[i][0] - t[i][1] - t[i][2], 0}, w[i]};
  volume[r] = {static_cast<uint16_t>(n), p};
}

// Gauss points on 0 to 1, symmetric about 0.5. A rule of n points is exact to degree 2n - 1, which
// gives the degrees 3, 5, 9, 13 and 17 in the exactness table.
void build_lines() {
  static const double x1[] = {0.2113248654052, 0.7886751345948};
  static const double w1[] = {0.5, 0.5};
  static const double x2[] = {0.1127016653792584, 0.5, 0.8872983346207416};
  static const double w2[] = {0.2777777777777501, 0.44444444444445, 0.2777777777777501};
  static const double x3[] = {0.046910077030668, 0.2307653449471585, 0.5, 0.7692346550528415,
                              0.953089922969332};
  static const double w3[] = {0.1184634425280945, 0.239314335249683, 0.2844444444444445,
                              0.239314335249683, 0.1184634425280945};
  static const double x4[] = {0.0254460438286205, 0.12923440720030305, 0.2970774243113015, 0.5,
                              0.7029225756886985, 0.870765592799697,   0.9745539561713796};
  static const double w4[] = {0.064742483084435,  0.1398526957446385, 0.1909150252525595,
                              0.2089795918367345, 0.1909150252525595, 0.1398526957446385,
                              0.064742483084435};
  static const double x5[] = {
      0.0159198802461869, 0.08198444633668195, 0.193314283649705,  0.3378732882980955, 0.5,
      0.6621267117019045, 0.806685716350295,   0.9180155536633181, 0.9840801197538132};
  static const double w5[] = {0.040637194180787,  0.0903240803474285, 0.1303053482014675,
                              0.1561735385200016, 0.16511967750063,   0.1561735385200016,
                              0.1303053482014675, 0.0903240803474285, 0.040637194180787};
  line_rule(1, 2, x1, w1);
  line_rule(2, 3, x2, w2);
  line_rule(3, 5, x3, w3);
  line_rule(4, 7, x4, w4);
  line_rule(5, 9, x5, w5);
}

void build_triangles() {
  const double s = 0.1666666666666666, t = 0.6666666666666666, c = 0.3333333333333333;
  const double p6[][2] = {{s, s}, {t, s}, {s, t}};
  const double w6[] = {0.3333333333333333, 0.3333333333333333, 0.3333333333333333};
  tri_rule(6, 3, p6, w6);

  const double p7[][2] = {{c, c}, {0.6, 0.2}, {0.2, 0.6}, {0.2, 0.2}};
  // The centroid weight is negative: -0.5625 + 3 * 0.5208333 = 1. The sum for a field that is
  // positive everywhere can therefore come out negative if the field peaks at the centroid. Rules
  // 9 and 10 have a negative centroid weight too.
  const double w7[] = {-0.5625, 0.5208333333333334, 0.5208333333333334, 0.5208333333333334};
  tri_rule(7, 4, p7, w7);

  const double a = 0.1012865073235, A = 0.7974269853531001;
  const double b = 0.4701420641051001, B = 0.0597158717898;
  // Points that are permutations of the same coordinates share one weight, so the result does not
  // depend on how the vertices are numbered. The order here must match w8: three with wa, three
  // with wb, then the centroid.
  const double p8[][2] = {{a, a}, {A, a}, {a, A}, {b, B}, {b, b}, {B, b}, {c, c}};
  const double wa = 0.1259391805448, wb = 0.1323941527885;
  const double w8[] = {wa, wa, wa, wb, wb, wb, 0.225};
  tri_rule(8, 7, p8, w8);

  const double g = 0.0651301029022, G = 0.8697397941955999;
  const double p = 0.3128654960049, q = 0.0486903154253, r = 0.6384441885698;
  const double e = 0.260345966079, E = 0.4793080678419;
  // p + q + r = 1, so the six pairs drawn from them are the six orderings of one point, all with
  // weight v2.
  const double p9[][2] = {{g, g}, {G, g}, {g, G}, {p, q}, {r, p}, {q, r}, {r, q},
                          {p, r}, {q, p}, {e, e}, {E, e}, {e, E}, {c, c}};
  const double v1 = 0.0533472356088, v2 = 0.0771137608903, v3 = 0.1756152574332;
  const double w9[] = {v1, v1, v1, v2, v2, v2, v2, v2, v2, v3, v3, v3, -0.1495700444677};
  tri_rule(9, 13, p9, w9);
}

void build_tetrahedra() {
  const double s = 0.1666666666666666;
  const double p10[][3] = {{0.25, 0.25, 0.25}, {0.5, s, s}, {s, 0.5, s}, {s, s, 0.5}, {s, s, s}};
  const double w10[] = {-0.8, 0.45, 0.45, 0.45, 0.45};
  tet_rule(10, 5, p10, w10);

  // Quotients are products with stored reciprocals, so the points are the same doubles on
  // every build.
  const double r15 = std::sqrt(15.0);
  const double i34 = 0.029411764705882353, i37800 = 2.6455026455026456e-05, i40 = 0.025;
  // A + 3a = 1 and B + 3b = 1, so the derived fourth coordinate of (a, a, a) is A. With r15 about
  // 3.873, a is about 0.09197 and A about 0.72409.
  const double a = (7 - r15) * i34, A = (13 + 3 * r15) * i34;
  const double b = (7 + r15) * i34, B = (13 - 3 * r15) * i34;
  // 2e + 2E = 1: the six points of this group have two coordinates e and two E, and (e, e, E) gets
  // E as its fourth.
  const double e = (10 - 2 * r15) * i40, E = (10 + 2 * r15) * i40;
  const double wa = (2665 + 14 * r15) * i37800, wb = (2665 - 14 * r15) * i37800;
  const double we = 0.05291005291005291;
  const double p11[][3] = {{0.25, 0.25, 0.25}, {a, a, a}, {A, a, a}, {a, A, a}, {a, a, A},
                           {b, b, b},          {B, b, b}, {b, B, b}, {b, b, B}, {e, e, E},
                           {e, E, e},          {e, E, E}, {E, e, e}, {E, e, E}, {E, E, e}};
  const double w11[] = {0.1185185185185185, wa, wa, wa, wa, wb, wb, wb, wb, we, we, we, we, we, we};
  tet_rule(11, 15, p11, w11);
}

// Side s of a triangle from line rule `from`: the point (x, 1 - x) goes to Ls = 0,
// L(s+1) = 1 - x, L(s+2) = x, so each side's points run from vertex s+1 towards s+2.
void triangle_sides(int r, int from) {
  // The line rule must already be in volume, since its count sizes the blocks taken here.
  const quature_rule& line = volume[from];
  for (int s = 0; s < 3; ++s) {
    quature_point* p = take(line.count);
    for (int i = 0; i < line.count; ++i) {
      // Clearing all coordinates first is what leaves Ls at 0. Weights are copied unchanged, so
      // they sum to 1 on each side and the caller scales by the side's length.
      p[i] = {{0, 0, 0, 0, 0}, line.points[i].weight};
      // Surface rule 2, side 1, first point: x = 0.2113 gives L1 = 0, L2 = 0.7887, L3 = 0.2113.
      p[i].lc[(s + 1) % 3] = line.points[i].lc[1];
      p[i].lc[(s + 2) % 3] = line.points[i].lc[0];
    }
    surface[r][s] = {line.count, p};
  }
}

// Face s of a tetrahedron from triangle rule `from`: (t1, t2, t3) go to L(s+1), L(s+2),
// L(s+3) with Ls = 0.
void tetrahedron_faces(int r, int from, int faces) {
  const quature_rule& tri = volume[from];
  for (int s = 0; s < faces; ++s) {
    quature_point* p = take(tri.count);
    for (int i = 0; i < tri.count; ++i) {
      p[i] = {{0, 0, 0, 0, 0}, tri.points[i].weight};
      // The indices wrap modulo 4: on face 2 (s = 1), t1, t2 and t3 go to L3, L4 and L1, and L2
      // stays 0.
      for (int m = 0; m < 3; ++m) p[i].lc[(s + 1 + m) % 4] = tri.points[i].lc[m];
    }
    surface[r][s] = {tri.count, p};
  }
}

// Surface rules 2 to 6 reuse line rules 1 to 5, so a surface rule number is one above its line
// rule. Rules 7 and 8 reuse the triangle rules with the same numbers.
void build_surfaces() {
  // Ends of a line: side 1 (opposite vertex 1, L1 = 0) is the end at vertex 2.
  quature_point* p = take(2);
  p[0] = {{0, 1, 0, 0, 0}, 1.0};
  p[1] = {{1, 0, 0, 0, 0}, 1.0};
  surface[1][0] = {1, p};
  surface[1][1] = {1, p + 1};
  for (int r = 2; r <= 6; ++r) triangle_sides(r, r - 1);
  tetrahedron_faces(7, 7, 3);
  tetrahedron_faces(8, 8, 4);
}

void build_selection() {
  // Combinations not set below, namely all line cells and tetrahedra of order 1, keep 0.
  for (auto& d : vselect)
    for (auto& o : d) o[0] = o[1] = 0;
  for (auto& d : sselect)
    for (auto& o : d) o[0] = o[1] = 0;
  // The transient rule is at least as exact as the steady one: triangles of order 3 use rule 8
  // (degree 5) when steady and rule 9 (degree 7) when transient. The side rule is the same for
  // both.
  auto set = [](int dim, int order, int steady, int transient, int side) {
    vselect[dim - 1][order - 1][0] = static_cast<uint8_t>(steady);
    vselect[dim - 1][order - 1][1] = static_cast<uint8_t>(transient);
    sselect[dim - 1][order - 1][0] = sselect[dim - 1][order - 1][1] = static_cast<uint8_t>(side);
  };
  set(2, 1, 7, 7, 3);
  set(2, 2, 8, 8, 3);
  set(2, 3, 8, 9, 4);
  set(3, 2, 10, 11, 8);
  set(3, 3, 11, 11, 8);
}

// Per volume rule: the cell's dimension and the degree to which the rule is exact.
constexpr struct {
  // Row 0 has dimension 0, so rule numbers index the table directly. Rows of one dimension must
  // stay in rising degree, because quature_vrule_exact takes the first that suffices.
  int dimension, degree;
} exactness[quature_volume_rules + 1] = {{0, 0}, {1, 3}, {1, 5}, {1, 9}, {1, 13}, {1, 17},
                                         {2, 2}, {2, 3}, {2, 5}, {2, 7}, {3, 3},  {3, 5}};

// Releases the table's earlier arrays before allocating, so the table's pointers must be null or
// valid on entry.
void tabulate(quature_table& table, const quature_rule& rule, basisfun_code code) {
  quature_free_table(table);
  vem_alloc(table.values, rule.count);
  vem_alloc(table.derivs, rule.count);
  for (int i = 0; i < rule.count; ++i) {
    basisfun_basis(table.values[i], code, rule.points[i].lc);
    basisfun_basis_p(table.derivs[i], code, rule.points[i].lc);
  }
  const int n = basisfun_functions[basisfun_index(code)];
  const int dim = basisfun_dimension[basisfun_index(code)];
  const size_t bytes = static_cast<size_t>(n) * sizeof(double);
  // Starts true and is cleared by the first point whose derivatives differ from those of point 0,
  // so a rule with a single point always counts as uniform. The comparison is bitwise, over the n
  // functions and dim axes in use only: a difference in the last bit also clears it.
  table.uniform_derivs = true;
  for (int i = 1; i < rule.count; ++i)
    for (int a = 0; a < dim; ++a)
      if (std::memcmp(table.derivs[i][a], table.derivs[0][a], bytes) != 0)
        table.uniform_derivs = false;
}

}  // namespace

int quature_register() {
  VEM_TRACE("quature");
  return 0;
}

// The order matters: surfaces are copied from the line and triangle rules. A repeated call refills
// the same slots with the same values, because the pool restarts at 0 and the blocks are taken in
// the same order.
void quature_init_quadrature() {
  VEM_TRACE("quature_init_quadrature_0");
  pool_used = 0;
  build_lines();
  build_triangles();
  build_tetrahedra();
  build_surfaces();
  build_selection();
}

// Rule 0 is accepted. The result is a small copy whose points still refer to the shared pool.
quature_rule quature_vrule(int rule) {
  VEM_TRACE("quature_vrule_0");
  if (rule < 0 || rule > quature_volume_rules) vem_fatal_here("BAD VOLUME RULE");
  return volume[rule];
}

// Sides count from 1 here and from 0 in the table. The check allows up to 4 sides whatever the
// cell, so the caller must keep to the sides its cell has.
quature_rule quature_srule(int rule, int side) {
  VEM_TRACE("quature_srule_0");
  if (rule < 0 || rule > quature_surface_rules || side < 1 || side > 4)
    vem_fatal_here("BAD SURFACE RULE");
  return surface[rule][side - 1];
}

// Returns 0 for arguments outside 1 to 3 as well as for combinations without a rule, so callers
// have one value to test.
uint8_t quature_vselect(int dimension, int order, int time_dependent) {
  VEM_TRACE("quature_vselect_0");
  if (dimension < 1 || dimension > 3 || order < 1 || order > 3) return 0;
  return vselect[dimension - 1][order - 1][time_dependent != 0];
}

uint8_t quature_sselect(int dimension, int order, int time_dependent) {
  VEM_TRACE("quature_sselect_0");
  if (dimension < 1 || dimension > 3 || order < 1 || order > 3) return 0;
  return sselect[dimension - 1][order - 1][time_dependent != 0];
}

int quature_vdegree(int rule) {
  VEM_TRACE("quature_vdegree_0");
  if (rule < 0 || rule > quature_volume_rules) vem_fatal_here("BAD VOLUME RULE");
  return exactness[rule].degree;
}

// Returns the first rule of the dimension that reaches the degree: dimension 2, degree 4 passes
// over rules 6 and 7 and gives 8. If none reaches it, the most exact one is returned, so dimension
// 2, degree 9 gives rule 9 with degree 7; quature_vdegree tells the difference. An unknown
// dimension gives 0.
uint8_t quature_vrule_exact(int dimension, int degree) {
  VEM_TRACE("quature_vrule_exact_0");
  // The rules of a cell stand in the order of their point counts and degrees.
  uint8_t last = 0;
  for (int r = 1; r <= quature_volume_rules; ++r) {
    if (exactness[r].dimension != dimension) continue;
    if (exactness[r].degree >= degree) return static_cast<uint8_t>(r);
    last = static_cast<uint8_t>(r);
  }
  return last;
}

void quature_vquad_basis(quature_table& table, uint8_t rule, basisfun_code code) {
  VEM_TRACE("quature_vquad_basis_0");
  tabulate(table, quature_vrule(rule), code);
}

// A cell of dimension d has d + 1 sides, so tables must hold 2, 3 or 4 entries for a line,
// triangle or tetrahedron. The rule has to belong to the same kind of cell, as its points carry
// that cell's coordinates.
void quature_squad_basis(quature_table* tables, uint8_t rule, basisfun_code code) {
  VEM_TRACE("quature_squad_basis_0");
  int sides = (basisfun_known(code) ? basisfun_dimension[basisfun_index(code)] : 0) + 1;
  for (int s = 1; s <= sides; ++s) tabulate(tables[s - 1], quature_srule(rule, s), code);
}

// Null arrays are skipped, so a table that was never filled can be passed, as happens on its first
// tabulation.
void quature_free_table(quature_table& table) {
  VEM_TRACE("quature_free_table_0");
  if (table.values != nullptr) vem_free(table.values);
  if (table.derivs != nullptr) vem_free(table.derivs);
  table.uniform_derivs = false;
}
