// Tests of the basis codes, their tables and lists, and the basis functions with their
// derivatives, checked over every code against node values, identities and differences.
#include "fem/basisfun.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "fem_support.h"
#include "runtime/vem_alloc.h"
#include "test_support.h"

namespace {

// One list serves the parameterized tests and the table loops, so a code added here is at once
// checked for nodes, sums, plot cells and second derivatives. The bubble codes stay out because
// they are not one at a node and do not sum to one.
const basisfun_code lagrange_codes[] = {lin2, lin3,  lin4, tri3,  tri6,
                                        tri9, tri10, tet4, tet10, tet20};

// SetUp runs fem_start before each case, since the bodies go on to read node coordinates through
// fem_node.
class BasisCodes : public ::testing::TestWithParam<basisfun_code> {
 protected:
  void SetUp() override { fem_start(); }
};

// ---- Tables -----------------------------------------------------------------------------

TEST(BasisTables, PickBasisTable) {
  // Rows are dimensions 1 to 3 and columns are orders 1 to 3. The cubic triangle picked is tri9,
  // not tri10, so tri10 has to be named explicitly by whoever wants it.
  const basisfun_code expect[3][3] = {{lin2, lin3, lin4}, {tri3, tri6, tri9}, {tet4, tet10, tet20}};
  for (uint16_t d = 1; d <= 3; ++d)
    for (uint16_t o = 1; o <= 3; ++o) EXPECT_EQ(basisfun_pick_basis(d, o), expect[d - 1][o - 1]);
  // The numeric indices are pinned as well as the codes, because the tables are addressed by them:
  // tri9 is 6 and tet20 is 10.
  EXPECT_EQ(basisfun_index(basisfun_pick_basis(2, 3)), 6);
  EXPECT_EQ(basisfun_index(basisfun_pick_basis(3, 3)), 10);
}

TEST(BasisTables, PickBasisTraps) {
  // Each case has just one argument out of range, so the test does not settle which message wins
  // when both are bad.
  struct {
    uint16_t dim, order;
    const char* text;
  } cases[] = {{1, 0, "ILLEGAL ORDER"},
               {2, 4, "ILLEGAL ORDER"},
               {0, 1, "ILLEGAL DIMENSIONALITY"},
               {4, 1, "ILLEGAL DIMENSIONALITY"}};
  for (auto& c : cases) {
    std::string m = fatal_message([&] { basisfun_pick_basis(c.dim, c.order); });
    EXPECT_EQ(m, std::string(c.text) + " IN basisfun_pick_basis_0") << c.dim << "," << c.order;
  }
}

TEST(BasisTables, NamesAreEightBytesEach) {
  // An eight-letter name fills its slot and leaves no room for a terminator, so names have to be
  // compared or copied by length and not as C strings.
  EXPECT_EQ(std::memcmp(basisfun_names, "no_basis", 8), 0);
  EXPECT_EQ(std::memcmp(basisfun_names + 7 * 8, "tri10\0\0\0", 8), 0);
  // The literal has seven letters, and its own terminator is the eighth byte compared. Code 20
  // therefore starts at byte 160.
  EXPECT_EQ(std::memcmp(basisfun_names + 20 * 8, "teterr4", 8), 0);
  EXPECT_EQ(std::memcmp(basisfun_names + 12 * 8, "trierr\0\0", 8), 0);
}

TEST(BasisTables, PlotCellsAreOrderToTheDimension) {
  for (basisfun_code c : lagrange_codes) {
    int p = 1;
    // One factor of the order for each dimension: tri9 gives 3 * 3 = 9 cells and tet10 gives 2 * 2
    // * 2 = 8.
    for (int i = 0; i < basisfun_dimension[basisfun_index(c)]; ++i)
      p *= basisfun_order[basisfun_index(c)];
    EXPECT_EQ(basisfun_plot_cells[basisfun_index(c)], p) << int(c);
  }
  // Codes 11 to 20 carry a single function and no vertices. Their order is 0, so it cannot be used
  // to tell the degree of the function.
  for (int c = 11; c <= 20; ++c) {
    EXPECT_EQ(basisfun_functions[c], 1);
    EXPECT_EQ(basisfun_order[c], 0);
    EXPECT_EQ(basisfun_vertices[c], 0);
  }
}

TEST(BasisTables, CentroidsAndLinearCodes) {
  // The stored centroid is a twelve-digit decimal, not the double nearest to a third, and both
  // checks are exact. It is therefore not interchangeable with node 10 of tri10, which holds 1.0 /
  // 3.0.
  EXPECT_EQ(basisfun_centroid2.l[0], 0.333333333333);
  EXPECT_NE(basisfun_centroid2.l[0], 1.0 / 3.0);
  // This table is indexed by dimension minus one: entry 0 is the middle of the line and entry 2
  // that of the tetrahedron.
  EXPECT_EQ(basisfun_centroids[0].l[1], 0.5);
  EXPECT_EQ(basisfun_centroids[2].l[3], 0.25);
  // Unlike the centroids, this table is indexed by the dimension itself.
  EXPECT_EQ(basisfun_linear[1], lin2);
  EXPECT_EQ(basisfun_linear[2], tri3);
  EXPECT_EQ(basisfun_linear[3], tet4);
}

// Each linearization cuts the reference cell into sub-cells that fill it, every one with the
// orientation of the whole cell (vertices 1 .. d + 1 in order): the signed measures share
// its sign and add up to it. The lists themselves are what the export writes.
TEST(BasisTables, LinearizationsTileTheCell) {
  fem_start();
  // Node numbers start at 1 and lie flat, d + 1 to a sub-cell. The tri6 row reads as triangles 1 6
  // 5, 2 4 6, 3 5 4 and 4 5 6.
  struct {
    basisfun_code code;
    std::vector<int> nodes;
  } cases[] = {
      {tri3, {1, 2, 3}},
      {tri6, {1, 6, 5, 2, 4, 6, 3, 5, 4, 4, 5, 6}},
      {tri9,
       {1, 6, 8, 2, 4, 9, 3, 5, 7, 8, 6, 10, 6, 9, 10, 9, 4, 10, 4, 7, 10, 7, 5, 10, 5, 8, 10}},
      {tet4, {1, 2, 3, 4}},
      {tet10, {1, 7, 6, 8,  2, 5, 7,  9, 3, 6, 5, 10, 8, 9, 10, 4,
               7, 5, 6, 10, 6, 7, 10, 8, 8, 9, 7, 10, 7, 5, 10, 9}},
  };
  // Signed measure of the simplex of the given nodes in the coordinates L1 .. Ld.
  auto measure = [](basisfun_code code, const int* node, int width) {
    double p[4][3];
    for (int v = 0; v < width; ++v) {
      // The sub-cells of tri9 use a node 10 that tri9 itself does not have. Its place is taken
      // from entry 9, counted from zero, of the tri10 list.
      const double* L = node[v] == 10 && code == tri9
                            ? basisfun_node_lists[basisfun_index(tri10)].points[9].l
                            : fem_node(code, node[v]);
      for (int i = 0; i < 3; ++i) p[v][i] = L[i];
    }
    // Half the cross product of two edges. The whole triangle has vertices (1,0), (0,1) and (0,0)
    // in these coordinates and so measures +0.5.
    if (width == 3)
      return 0.5 * ((p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) -
                    (p[2][0] - p[0][0]) * (p[1][1] - p[0][1]));
    // The edges run from the first vertex, and their triple product is six times the signed
    // volume. Swapping two nodes flips the sign, which is how a wrongly turned sub-cell shows up.
    double e[3][3];
    for (int v = 0; v < 3; ++v)
      for (int i = 0; i < 3; ++i) e[v][i] = p[v + 1][i] - p[0][i];
    return fem_triple(e[0], e[1], e[2]) / 6.0;
  };
  for (auto& c : cases) {
    basisfun_subcells s = basisfun_linearization(c.code);
    int width = basisfun_dimension[basisfun_index(c.code)] + 1;
    // The sizes are asserted, not just expected, because the loops below index s.nodes and c.nodes
    // with them and would run past the end on a mismatch.
    ASSERT_EQ(s.width, width) << int(c.code);
    ASSERT_EQ(s.count, basisfun_plot_cells[basisfun_index(c.code)]) << int(c.code);
    ASSERT_EQ(static_cast<size_t>(s.count * s.width), c.nodes.size()) << int(c.code);
    for (size_t i = 0; i < c.nodes.size(); ++i)
      EXPECT_EQ(s.nodes[i], c.nodes[i]) << int(c.code) << " entry " << i;
    const int vertices[4] = {1, 2, 3, 4};
    double whole = measure(c.code, vertices, width), total = 0;
    for (int k = 0; k < s.count; ++k) {
      int node[4];
      for (int v = 0; v < width; ++v) node[v] = s.nodes[k * width + v];
      double m = measure(c.code, node, width);
      // The product is positive only if both signs agree, so the test holds whichever sign the
      // whole cell has. A flat sub-cell measures 0 and fails too.
      EXPECT_GT(m * whole, 0.0) << int(c.code) << " sub-cell " << k + 1;
      total += m;
    }
    // With the signs equal, the sum shows neither gap nor overlap in measure. For tri9, nine
    // pieces of 1/18 give 1/2.
    EXPECT_NEAR(total, whole, 1e-14) << int(c.code);
  }
  // Codes without a list give a count of 0 and do not trap, so callers can test the count. That
  // includes tri10, although the tri9 list refers to its centre node.
  EXPECT_EQ(basisfun_linearization(lin2).count, 0);
  EXPECT_EQ(basisfun_linearization(tri10).count, 0);
  EXPECT_EQ(basisfun_linearization(tet20).count, 0);
}

TEST(BasisTables, NodeCoordinates) {
  fem_start();
  // Entry 0 belongs to no_basis and has no node storage even after the start.
  EXPECT_EQ(basisfun_node_lists[0].points, nullptr);
  // The two cubic triangles agree exactly on nodes 1 to 9, which lets tri9 and tri10 share a
  // numbering and differ only by the centre.
  for (int k = 1; k <= 9; ++k)
    for (int i = 0; i < 3; ++i) EXPECT_EQ(fem_node(tri9, k)[i], fem_node(tri10, k)[i]);
  EXPECT_EQ(fem_node(tri10, 10)[0], 1.0 / 3.0);
  // Node 4 of the cubic triangle lies on side 1 nearer vertex 2; tet20 node 17 is the
  // centroid of face 1.
  EXPECT_EQ(fem_node(tri9, 4)[0], 0.0);
  EXPECT_EQ(fem_node(tri9, 4)[1], 2.0 / 3.0);
  EXPECT_EQ(fem_node(tet20, 17)[0], 0.0);
  EXPECT_EQ(fem_node(tet20, 17)[3], 1.0 / 3.0);
  for (basisfun_code c : lagrange_codes) {
    // The points are present although count and capacity read 0, so a loop over these nodes must
    // take its bound from basisfun_functions and not from the record.
    EXPECT_EQ(basisfun_node_lists[basisfun_index(c)].count, 0);
    EXPECT_EQ(basisfun_node_lists[basisfun_index(c)].capacity, 0);
    for (int k = 1; k <= basisfun_functions[basisfun_index(c)]; ++k) {
      double s = 0;
      // The bound is inclusive because a cell of dimension d has d + 1 coordinates, and these add
      // up to one.
      for (int i = 0; i <= basisfun_dimension[basisfun_index(c)]; ++i) s += fem_node(c, k)[i];
      EXPECT_NEAR(s, 1.0, 1e-15) << int(c) << " node " << k;
    }
  }
  // A second call must leave the storage where it is, so that pointers to nodes obtained earlier
  // stay valid.
  const basisfun_point* before = basisfun_node_lists[basisfun_index(tet20)].points;
  basisfun_node_coords();
  EXPECT_EQ(basisfun_node_lists[basisfun_index(tet20)].points, before);
}

// Where each node sits, as the mesh, refinement and export number them. The Kronecker test
// below cannot see a node moved together with its function, so the numbering is pinned
// here. Entries are in sixths: 3 is 1/2, 2 and 4 are the stored third and twice it.
TEST(BasisTables, NodesSitWhereTheyAreNumbered) {
  fem_start();
  // The tables below use only 0, 2, 3 and 4, so the default branch serves 0 alone. Doubling a
  // double is exact, which is why the thirds can be compared without a tolerance.
  auto value = [](int sixths) {
    const double third = 1.0 / 3.0;
    switch (sixths) {
      case 2: return third;
      case 3: return 0.5;
      case 4: return 2.0 * third;
      default: return sixths / 6.0;
    }
  };
  // Rows for lines and triangles fill fewer than four slots. The rest are zero and are not read,
  // since the loops stop at d + 1.
  struct {
    basisfun_code code;
    int first;  // the first node after the vertices
    std::vector<std::array<int, 4>> nodes;
  } cases[] = {
      {lin3, 3, {{3, 3}}},
      {lin4, 3, {{4, 2}, {2, 4}}},
      {tri6, 4, {{0, 3, 3}, {3, 0, 3}, {3, 3, 0}}},
      {tri9, 4, {{0, 4, 2}, {2, 0, 4}, {4, 2, 0}, {0, 2, 4}, {4, 0, 2}, {2, 4, 0}}},
      {tri10, 4, {{0, 4, 2}, {2, 0, 4}, {4, 2, 0}, {0, 2, 4}, {4, 0, 2}, {2, 4, 0}, {2, 2, 2}}},
      {tet10,
       5,
       {{0, 3, 3, 0}, {3, 0, 3, 0}, {3, 3, 0, 0}, {3, 0, 0, 3}, {0, 3, 0, 3}, {0, 0, 3, 3}}},
      {tet20,
       5,
       {{0, 4, 2, 0},
        {2, 0, 4, 0},
        {4, 2, 0, 0},
        {2, 0, 0, 4},
        {0, 2, 0, 4},
        {0, 0, 2, 4},
        {0, 2, 4, 0},
        {4, 0, 2, 0},
        {2, 4, 0, 0},
        {4, 0, 0, 2},
        {0, 4, 0, 2},
        {0, 0, 4, 2},
        {0, 2, 2, 2},
        {2, 0, 2, 2},
        {2, 2, 0, 2},
        {2, 2, 2, 0}}},
  };
  for (auto& c : cases) {
    int v = basisfun_dimension[basisfun_index(c.code)] + 1;
    // The vertices plus the listed nodes must make up the whole code, so no node goes unchecked:
    // for tet20, 4 + 16 = 20.
    ASSERT_EQ(c.first - 1 + static_cast<int>(c.nodes.size()),
              basisfun_functions[basisfun_index(c.code)]);
    // Vertex k has coordinate k equal to one and the others zero.
    for (int k = 1; k < c.first; ++k)
      for (int i = 0; i < v; ++i)
        EXPECT_EQ(fem_node(c.code, k)[i], i == k - 1 ? 1.0 : 0.0) << int(c.code) << " vertex " << k;
    for (size_t j = 0; j < c.nodes.size(); ++j) {
      int k = c.first + static_cast<int>(j);
      for (int i = 0; i < v; ++i)
        EXPECT_EQ(fem_node(c.code, k)[i], value(c.nodes[j][i]))
            << int(c.code) << " node " << k << " slot " << i + 1;
    }
  }
}

TEST(BasisTables, Distances) {
  fem_start();
  // The distance counts d + 1 coordinates, the dependent one included. It is measured in these
  // coordinates and not in the plane: two vertices are sqrt(2) apart.
  EXPECT_DOUBLE_EQ(basisfun_distance(fem_node(tri6, 1), fem_node(tri6, 2), tri6), std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(basisfun_distance2(fem_node(tet4, 1), fem_node(tet4, 4), tet4), 2.0);
  // The nines show how many slots are read. With no_basis only the first counts, |0.25 - 1| =
  // 0.75, while lin2 takes two, 0.75 squared plus 9 squared.
  const double a[5] = {0.25, 9, 9, 9, 9}, b[5] = {1.0, 0, 0, 0, 0};
  EXPECT_DOUBLE_EQ(basisfun_distance(a, b, no_basis), 0.75);
  EXPECT_DOUBLE_EQ(basisfun_distance2(a, b, lin2), 0.5625 + 81);
}

// ---- List records -----------------------------------------------------------------------

basisfun_point pt(double x) { return {{x, 1 - x, 0, 0, 0}}; }

TEST(BasisLists, OneMoreGrowsBySixFifthsPlusTen) {
  // The counter is compared with its value on entry, because other storage may already be counted
  // in it.
  int64_t xmem = vem_xmem;
  basisfun_points list{};
  // The return value is the new count, which is also the one-based position of the point just
  // added.
  EXPECT_EQ(basisfun_one_more(list, pt(0)), 1);
  EXPECT_EQ(list.capacity, 10);
  EXPECT_EQ(vem_xmem - xmem, 10 * int64_t(sizeof(basisfun_point)));
  for (int i = 2; i <= 11; ++i) EXPECT_EQ(basisfun_one_more(list, pt(i)), i);
  // The eleventh point finds 10 slots full, and 10 * 6 / 5 + 10 gives 22. The next growth has 22 *
  // 6 / 5 = 26 in whole numbers, hence 36.
  EXPECT_EQ(list.capacity, 22);
  for (int i = 12; i <= 23; ++i) basisfun_one_more(list, pt(i));
  EXPECT_EQ(list.capacity, 36);
  EXPECT_EQ(list.count, 23);
  for (int i = 1; i <= 23; ++i) EXPECT_EQ(list.points[i - 1].l[0], i == 1 ? 0 : i);
  // Appending a point of the list itself while it grows.
  while (list.count < list.capacity) basisfun_one_more(list, pt(0));
  // The loop above has filled the list, so this call must grow it. Entry 4 holds pt(5), and that
  // value has to arrive although the argument refers to the storage being replaced.
  basisfun_one_more(list, list.points[4]);
  EXPECT_EQ(list.points[list.count - 1].l[0], 5.0);
  basisfun_free(list);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.capacity, 0);
  EXPECT_EQ(vem_xmem, xmem);
}

TEST(BasisLists, InsertAndDelete) {
  basisfun_points list{};
  basisfun_insert(list, 5, pt(1));  // beyond the count: appends
  // Position count + 1 is also an append. The far position 5 above left no gap: its point went to
  // position 1.
  basisfun_insert(list, 2, pt(2));
  basisfun_insert(list, 3, pt(3));
  ASSERT_EQ(list.count, 3);
  // Inserting at the front moves the others up by one, turning 1, 2, 3 into 9, 1, 2, 3.
  basisfun_insert(list, 1, pt(9));
  const double order[] = {9, 1, 2, 3};
  ASSERT_EQ(list.count, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list.points[i].l[0], order[i]);
  // A position past the end is ignored on deletion, whereas an insertion there appends.
  basisfun_delete_index(list, 5);
  EXPECT_EQ(list.count, 4);
  // Positions count from 1, so this removes the point with value 1 and closes the gap.
  basisfun_delete_index(list, 2);
  const double after[] = {9, 2, 3};
  ASSERT_EQ(list.count, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.points[i].l[0], after[i]);
  basisfun_delete_index(list, 3);
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(list.points[1].l[0], 2.0);
  // Position 0 traps, which catches a caller passing a zero-based index.
  EXPECT_EQ(fatal_message([&] { basisfun_insert(list, 0, pt(0)); }),
            "BAD LIST POSITION IN basisfun_insert_0");
  basisfun_free(list);
}

TEST(BasisLists, NewResizeAndTheirTraps) {
  basisfun_points list{};
  basisfun_new(list, 2, 4);
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(list.capacity, 4);
  // Slot 3 lies beyond the count of 2, so the zero fill covers the whole capacity.
  EXPECT_EQ(list.points[3].l[0], 0.0);  // zero-filled
  // A record that already holds storage is refused and not overwritten, so it must be freed before
  // it is made anew.
  EXPECT_EQ(fatal_message([&] { basisfun_new(list, 1, 1); }),
            "NEW VECTOR ALREADY ALLOCATED IN basisfun_new_0");
  // A marked point, used further down to show that the contents survive both resizes.
  list.points[1] = pt(0.5);
  basisfun_resize(&list, 3, 2);  // never shrinks
  EXPECT_EQ(list.capacity, 4);
  EXPECT_EQ(list.count, 3);
  // The capacity asked for is less than the count. This form raises it to hold 9 points and does
  // not trap; the exact size is left open.
  basisfun_resize(&list, 9, 5);  // the capacity holds at least the count
  EXPECT_GE(list.capacity, 9);
  EXPECT_EQ(list.points[1].l[0], 0.5);
  // The cast selects the overload for points, the one that takes a pointer. A bare nullptr would
  // not name the record type.
  EXPECT_EQ(fatal_message([] { basisfun_resize(static_cast<basisfun_points*>(nullptr), 1, 1); }),
            "INVALID VECTOR IN basisfun_resize_2");
  basisfun_free(list);
}

TEST(BasisLists, CodeAndValueLists) {
  int64_t xmem = vem_xmem;
  basisfun_codes codes{};
  basisfun_resize(codes, 3, 8);
  // Eight codes cost eight bytes, so a code is stored in one byte.
  EXPECT_EQ(vem_xmem - xmem, 8);
  const basisfun_code three[] = {tri6, tri9, tri10};
  for (int i = 0; i < 3; ++i) codes.codes[i] = three[i];
  // Growing keeps the three codes, and the fourth slot, not yet assigned, reads as no_basis.
  basisfun_resize(codes, 4, 16);
  EXPECT_EQ(vem_xmem - xmem, 16);
  EXPECT_EQ(codes.count, 4);
  EXPECT_EQ(codes.codes[2], tri10);
  EXPECT_EQ(codes.codes[3], no_basis);
  // Here a count above the capacity traps, unlike the list of points, which quietly enlarges the
  // capacity.
  EXPECT_EQ(fatal_message([&] { basisfun_resize(codes, 17, 16); }),
            "INVALID VECTOR SIZE IN basisfun_resize_0");
  basisfun_free(codes);
  EXPECT_EQ(vem_xmem, xmem);

  basisfun_values values{};
  basisfun_resize(values, 2, 2);
  EXPECT_EQ(vem_xmem - xmem, 2 * int64_t(sizeof(basisfun_set)));
  // Slot 19 belongs to the twentieth function, so copying or clearing only part of a set would
  // show here.
  values.sets[0].v[19] = 7;
  // The destination comes first. Swapped arguments would leave 0 in set 1 and fail the next check.
  basisfun_copyto(values.sets[1], values.sets[0]);
  EXPECT_EQ(values.sets[1].v[19], 7.0);
  // Clearing zeroes the values but keeps the sets, which are still read here and released only by
  // the free below.
  basisfun_clear(values);
  EXPECT_EQ(values.sets[0].v[19], 0.0);
  EXPECT_EQ(values.sets[1].v[19], 0.0);
  basisfun_free(values);
  EXPECT_EQ(vem_xmem, xmem);
}

TEST(BasisLists, PrintLayout) {
  basisfun_points list{};
  basisfun_one_more(list, {{0.25, 0.5, 0.125, 0.125, 0}});
  basisfun_one_more(list, {{1, 0, 0, 0, 0}});
  strings title{};
  strings_copyto(title, "POINTS");
  // The list is printed to a temporary file and read back. The position after the flush is the
  // length, so it must be taken before the rewind.
  auto text = [&](int dim) {
    FILE* f = std::tmpfile();
    basisfun_print(f, list, dim, title);
    std::fflush(f);
    std::string s(static_cast<size_t>(std::ftell(f)), '\0');
    std::rewind(f);
    EXPECT_EQ(std::fread(s.data(), 1, s.size(), f), s.size());
    std::fclose(f);
    return s;
  };
  // The expected numbers go through strings_fmt, so this test pins the layout of the lines and not
  // the format of a number.
  auto fmt = [](double v) {
    strings s{};
    strings_fmt(s, v);
    std::string r = strings_text(s);
    strings_free(s);
    return r;
  };
  // For dimension 1, two of the five stored coordinates are printed, and for dimension 3 four,
  // that is d + 1.
  std::string expect1 = "\n        POINTS\n    1 (" + fmt(0.25) + "," + fmt(0.5) + ")\n    2 (" +
                        fmt(1) + "," + fmt(0) + ")\n";
  EXPECT_EQ(text(1), expect1);
  std::string expect3 = "\n        POINTS\n    1 (" + fmt(0.25) + "," + fmt(0.5) + "," +
                        fmt(0.125) + "," + fmt(0.125) + ")\n    2 (" + fmt(1) + "," + fmt(0) + "," +
                        fmt(0) + "," + fmt(0) + ")\n";
  EXPECT_EQ(text(3), expect3);
  strings_free(title);
  basisfun_free(list);
}

// ---- Basis functions over every Lagrange code -------------------------------------------

TEST_P(BasisCodes, KroneckerAtTheNodes) {
  basisfun_code code = GetParam();
  int n = basisfun_functions[basisfun_index(code)];
  for (int k = 1; k <= n; ++k) {
    // Twenty slots are enough for the largest code, tet20.
    double v[20];
    ASSERT_EQ(basisfun_basis(v, code, fem_node(code, k)), n);
    for (int j = 1; j <= n; ++j) EXPECT_NEAR(v[j - 1], j == k ? 1.0 : 0.0, 1e-14) << k << "," << j;
  }
}

TEST_P(BasisCodes, PartitionOfUnityAndZeroRowSums) {
  basisfun_code code = GetParam();
  int n = basisfun_functions[basisfun_index(code)], dim = fem_dim(code);
  // Seeding by the code index gives each code its own points, the same on each run, so a failure
  // can be repeated.
  std::mt19937_64 rng(basisfun_index(code));
  for (int trial = 0; trial < 20; ++trial) {
    double L[5], v[20], d[3][20], s[6][20];
    fem_random_point(rng, dim, L);
    basisfun_basis(v, code, L);
    basisfun_basis_p(d, code, L);
    // The number of distinct second derivatives, d (d + 1) / 2, as the matrix is symmetric.
    int pairs = dim == 1 ? 1 : dim == 2 ? 3 : 6;
    if (dim == 1) basisfun_basis_pp1(s[0], code, L);
    if (dim == 2) basisfun_basis_pp2(s[0], s[1], s[2], code, L);
    if (dim == 3) basisfun_basis_pp3(s[0], s[1], s[2], s[3], s[4], s[5], code, L);
    double sum = 0;
    for (int k = 0; k < n; ++k) sum += v[k];
    EXPECT_NEAR(sum, 1.0, 1e-13);
    for (int j = 0; j < dim; ++j) {
      double r = 0;
      for (int k = 0; k < n; ++k) r += d[j][k];
      // The functions add up to the constant one, so their derivatives must add up to zero. The
      // tolerance widens with each differentiation because the coefficients grow.
      EXPECT_NEAR(r, 0.0, 1e-12) << "row " << j;
    }
    for (int p = 0; p < pairs; ++p) {
      double r = 0;
      for (int k = 0; k < n; ++k) r += s[p][k];
      EXPECT_NEAR(r, 0.0, 1e-11) << "pair " << p;
    }
  }
}

// Moves a local point by h along xi_k, the dependent coordinate taking up the change.
void along(const double* L, int dim, int k, double h, double* out) {
  // The dependent coordinate is at index dim. With dim 2, k 0 and h 0.1, the point (0.2, 0.3, 0.5)
  // becomes (0.3, 0.3, 0.4), and the sum stays one.
  for (int i = 0; i < 5; ++i) out[i] = L[i];
  out[k] += h;
  out[dim] -= h;
}

TEST_P(BasisCodes, SingleValueFormAgreesWithAllValues) {
  basisfun_code code = GetParam();
  std::mt19937_64 rng(100 + basisfun_index(code));
  double L[5], v[20];
  fem_random_point(rng, fem_dim(code), L);
  // The single-value form does not serve tri10 and traps with its index, so the comparison below
  // is skipped for that code.
  if (code == tri10) {
    EXPECT_EQ(fatal_message([&] { basisfun_basis(1, code, L); }), "ILLEGAL BASIS=7 IN traporder_0");
    return;
  }
  int n = basisfun_basis(v, code, L);
  // The comparison is exact: both forms must give the same double, not merely close ones.
  for (int k = 1; k <= n; ++k) EXPECT_EQ(basisfun_basis(k, code, L), v[k - 1]) << k;
  // A function number outside 1 to n yields zero and does not trap, on either side of the range.
  EXPECT_EQ(basisfun_basis(0, code, L), 0.0);
  EXPECT_EQ(basisfun_basis(n + 1, code, L), 0.0);
  EXPECT_EQ(basisfun_basis(21, code, L), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Lagrange, BasisCodes, ::testing::ValuesIn(lagrange_codes),
                         [](const auto& param_info) {
                           // The stored name may lack a terminator, so its length is limited to 8
                           // bytes. The names must stay distinct and free of punctuation, as
                           // GoogleTest builds test names from them.
                           const char* name = basisfun_names + 8 * basisfun_index(param_info.param);
                           return std::string(name, strnlen(name, 8));
                         });

// Every derivative form against central differences of the form below it, for every code
// it serves, at random interior points.
class DerivativeForms : public ::testing::TestWithParam<basisfun_code> {
 protected:
  void SetUp() override { fem_start(); }
};

TEST_P(DerivativeForms, FirstDerivativesMatchDifferences) {
  basisfun_code code = GetParam();
  int dim = fem_dim(code), n = basisfun_functions[basisfun_index(code)];
  std::mt19937_64 rng(200 + basisfun_index(code));
  // A central difference errs by about h squared, 1e-10, plus round-off near 1e-16 / h = 1e-11,
  // both well under the tolerance of 1e-8.
  const double h = 1e-5;
  for (int trial = 0; trial < 10; ++trial) {
    double L[5], d[3][20];
    fem_random_point(rng, dim, L);
    basisfun_basis_p(d, code, L);
    for (int j = 0; j < dim; ++j) {
      double Lp[5], Lm[5], vp[20], vm[20];
      along(L, dim, j, h, Lp);
      along(L, dim, j, -h, Lm);
      basisfun_basis(vp, code, Lp);
      basisfun_basis(vm, code, Lm);
      for (int k = 0; k < n; ++k)
        EXPECT_NEAR(d[j][k], (vp[k] - vm[k]) / (2 * h), 1e-8) << "row " << j << " fn " << k + 1;
    }
  }
}

TEST_P(BasisCodes, SecondDerivativesMatchDifferences) {
  basisfun_code code = GetParam();
  int dim = fem_dim(code), n = basisfun_functions[basisfun_index(code)];
  std::mt19937_64 rng(300 + basisfun_index(code));
  const double h = 1e-5;
  for (int trial = 0; trial < 10; ++trial) {
    double L[5], s[6][20];
    fem_random_point(rng, dim, L);
    if (dim == 1) basisfun_basis_pp1(s[0], code, L);
    if (dim == 2) basisfun_basis_pp2(s[0], s[1], s[2], code, L);
    if (dim == 3) basisfun_basis_pp3(s[0], s[1], s[2], s[3], s[4], s[5], code, L);
    // The pairs follow the upper triangle row by row: xx, xy, yy in two dimensions and xx, xy, xz,
    // yy, yz, zz in three. This is the argument order of the pp2 and pp3 forms.
    int p = 0;
    for (int a = 0; a < dim; ++a)
      for (int b = a; b < dim; ++b, ++p) {
        double Lp[5], Lm[5], dp[3][20], dm[3][20];
        // Derivative a is differenced along b, so this check leans on the first derivatives, which
        // have their own test above.
        along(L, dim, b, h, Lp);
        along(L, dim, b, -h, Lm);
        basisfun_basis_p(dp, code, Lp);
        basisfun_basis_p(dm, code, Lm);
        for (int k = 0; k < n; ++k)
          EXPECT_NEAR(s[p][k], (dp[a][k] - dm[a][k]) / (2 * h), 1e-7)
              << "pair " << a << b << " fn " << k + 1;
      }
  }
}

// The three interior bubbles join the Lagrange codes here. The side and face bubbles cannot:
// trierr1 and teterr4, for instance, trap in basisfun_basis_p.
const basisfun_code derivative_codes[] = {lin2, lin3,  lin4,  tri3,   tri6,   tri9,  tri10,
                                          tet4, tet10, tet20, linerr, trierr, teterr};
INSTANTIATE_TEST_SUITE_P(Served, DerivativeForms, ::testing::ValuesIn(derivative_codes),
                         [](const auto& param_info) {
                           const char* name = basisfun_names + 8 * basisfun_index(param_info.param);
                           return std::string(name, strnlen(name, 8));
                         });

// ---- Known values -----------------------------------------------------------------------

TEST(BasisValues, KnownPoints) {
  double v[20], d[3][20];
  const double line[5] = {0.25, 0.75, 0, 0, 0};
  EXPECT_EQ(basisfun_basis(v, lin2, line), 2);
  EXPECT_EQ(v[0], 0.25);
  EXPECT_EQ(v[1], 0.75);
  basisfun_basis_p(d, lin2, line);
  // L1 is the free coordinate and L2 = 1 - L1 depends on it, hence the slopes 1 and -1.
  EXPECT_EQ(d[0][0], 1.0);
  EXPECT_EQ(d[0][1], -1.0);

  const double c[5] = {1.0 / 3, 1.0 / 3, 1.0 / 3, 0, 0};
  basisfun_basis(v, tri9, c);
  // At the centroid tri9 gives -1/6 at three vertices and 1/4 at six side nodes: -0.5 + 1.5 = 1.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], -1.0 / 6, 1e-15);
  for (int k = 3; k < 9; ++k) EXPECT_NEAR(v[k], 0.25, 1e-15);
  basisfun_basis(v, tri10, c);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(v[k], 0.0, 1e-15);
  EXPECT_NEAR(v[9], 1.0, 1e-15);

  // The bubbles are not all scaled to a peak of one: trierr reaches 1/3 at its centroid and teterr
  // 1/16, while linerr and the side bubbles reach 1. Coefficients have to be read with that in
  // mind.
  struct {
    basisfun_code code;
    double L[5];
    double value;
  } bubbles[] = {
      {trierr, {1.0 / 3, 1.0 / 3, 1.0 / 3}, 1.0 / 3},
      {linerr, {0.5, 0.5}, 1.0},
      {teterr, {0.25, 0.25, 0.25, 0.25}, 1.0 / 16},
      {trierr1, {0, 0.5, 0.5}, 1.0},
      {trierr1, {0.3, 0, 0.7}, 0.0},
      {trierr1, {0.3, 0.7, 0}, 0.0},
      {trierr2, {0.5, 0, 0.5}, 1.0},
      {trierr3, {0.5, 0.5, 0}, 1.0},
      {teterr1, {0, 1.0 / 3, 1.0 / 3, 1.0 / 3}, 1.0 / 3},
      {teterr4, {0, 0.3, 0.5, 0.2}, 0.0},
      {teterr4, {0.2, 0.3, 0.5, 0}, 9 * 0.2 * 0.3 * 0.5},
      // Each face bubble lives on the face opposite its vertex and vanishes on the others.
      {teterr2, {0, 0.2, 0.3, 0.5}, 0.0},
      {teterr2, {0.2, 0, 0.3, 0.5}, 9 * 0.2 * 0.3 * 0.5},
      {teterr3, {0.2, 0, 0.3, 0.5}, 0.0},
      {teterr3, {0.2, 0.3, 0, 0.5}, 9 * 0.2 * 0.3 * 0.5},
      {teterr1, {0.2, 0.3, 0, 0.5}, 0.0},
      {teterr1, {0, 0.2, 0.3, 0.5}, 9 * 0.2 * 0.3 * 0.5},
  };
  for (auto& b : bubbles) {
    EXPECT_EQ(basisfun_basis(v, b.code, b.L), 1);
    EXPECT_NEAR(v[0], b.value, 1e-15) << int(b.code);
    EXPECT_EQ(basisfun_basis(7, b.code, b.L), v[0]) << "any k gives the bubble";
  }
  // For no_basis any k gives the constant one, even 0 and 21, the numbers for which tet20 gives
  // zero.
  EXPECT_EQ(basisfun_basis(0, no_basis, c), 1.0);
  EXPECT_EQ(basisfun_basis(21, no_basis, c), 1.0);
  EXPECT_EQ(basisfun_basis(0, tet20, c), 0.0);
  EXPECT_EQ(basisfun_basis(21, tet20, c), 0.0);
  // The slot is preset to 5 so that a call that wrote nothing would be noticed. The derivative
  // below is preset for the same reason.
  v[0] = 5;
  EXPECT_EQ(basisfun_basis(v, no_basis, c), 1);
  EXPECT_EQ(v[0], 1.0);
  d[0][0] = 5;
  EXPECT_EQ(basisfun_basis_p(d, no_basis, c), 1);
  EXPECT_EQ(d[0][0], 0.0);
}

TEST(BasisValues, CubicVertexSecondDerivatives) {
  double s[6][20];
  const double v3[5] = {0, 0, 1, 0, 0};
  basisfun_basis_pp2(s[0], s[1], s[2], tri10, v3);
  // A cubic vertex function has second derivative 27 L - 9, which is 18 at its own vertex. L3
  // falls with both free coordinates, and the two minus signs cancel, so xx, xy and yy agree.
  for (int p = 0; p < 3; ++p) EXPECT_NEAR(s[p][2], 18.0, 1e-13);
  const double v4[5] = {0, 0, 0, 1, 0};
  basisfun_basis_pp3(s[0], s[1], s[2], s[3], s[4], s[5], tet20, v4);
  for (int p = 0; p < 6; ++p) EXPECT_NEAR(s[p][3], 18.0, 1e-13);
  const double v1[5] = {1, 0, 0, 0, 0};
  basisfun_basis_pp3(s[0], s[1], s[2], s[3], s[4], s[5], tet20, v1);
  // L1 changes only with the first free coordinate, so vertex 1 has a value in xx and zero in the
  // other five pairs.
  EXPECT_NEAR(s[0][0], 18.0, 1e-13);
  for (int p = 1; p < 6; ++p) EXPECT_NEAR(s[p][0], 0.0, 1e-13);
  // lin4: 27 L1 - 9, 27 L2 - 9, 36 - 81 L1, 36 - 81 L2.
  const double L[5] = {0.3, 0.7, 0, 0, 0};
  basisfun_basis_pp1(s[0], lin4, L);
  // At L1 = 0.3 these are -0.9, 9.9, 11.7 and -20.7, which add up to zero as they must.
  const double expect[] = {27 * 0.3 - 9, 27 * 0.7 - 9, 36 - 81 * 0.3, 36 - 81 * 0.7};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(s[0][k], expect[k], 1e-13);
  // tri6: the dependent vertex has 4 everywhere, vertex 1 only in xx, side 6 only in xy.
  basisfun_basis_pp2(s[0], s[1], s[2], tri6, v3);
  // Second derivatives of quadratics are constant, so the choice of point does not matter. The
  // rows are xx, xy and yy, and each adds up to zero.
  const double tri6_expect[3][6] = {{4, 0, 4, 0, -8, 0}, {0, 0, 4, -4, -4, 4}, {0, 4, 4, -8, 0, 0}};
  for (int p = 0; p < 3; ++p)
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(s[p][k], tri6_expect[p][k], 1e-14) << p << "," << k;
}

// The nine-node triangle is the ten-node one with the centroid value eliminated: a quarter
// of the side values minus a sixth of the vertex values.
TEST(BasisValues, Tri9EliminatesTheCentroid) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int trial = 0; trial < 20; ++trial) {
    double nodal[10], L[5], v9[20], v10[20];
    double sides = 0, verts = 0;
    for (int k = 0; k < 9; ++k) {
      nodal[k] = u(rng);
      (k < 3 ? verts : sides) += nodal[k];
    }
    // The weights keep constants: with nodal values of one, 6 / 4 - 3 / 6 = 1. They are also the
    // values of the tri9 functions at the centroid.
    nodal[9] = 0.25 * sides - verts / 6;
    fem_random_point(rng, 2, L);
    basisfun_basis(v9, tri9, L);
    basisfun_basis(v10, tri10, L);
    double a = 0, b = 0;
    for (int k = 0; k < 9; ++k) a += v9[k] * nodal[k];
    for (int k = 0; k < 10; ++k) b += v10[k] * nodal[k];
    // Both sums interpolate the same nodal data, so they must agree at an arbitrary point and not
    // just at the nodes.
    EXPECT_NEAR(a, b, 1e-14);
  }
}

TEST(BasisValues, UnservedCodesTrap) {
  double v[20], d[3][20], s[6][20];
  const double L[5] = {0.2, 0.3, 0.5, 0, 0};
  // The calls run while the table is being built, and each trap comes back as text, so one row
  // does not stop the next.
  struct {
    std::string got, want;
  } cases[] = {
      {fatal_message([&] { basisfun_basis_p(d, trierr1, L); }), "ILLEGAL BASIS=14"},
      {fatal_message([&] { basisfun_basis_p(d, teterr4, L); }), "ILLEGAL BASIS=20"},
      {fatal_message([&] { basisfun_basis_pp2(s[0], s[1], s[2], lin2, L); }), "ILLEGAL BASIS=1"},
      {fatal_message([&] { basisfun_basis_pp1(s[0], tri3, L); }), "ILLEGAL BASIS=4"},
      {fatal_message([&] { basisfun_basis_pp3(s[0], s[1], s[2], s[3], s[4], s[5], tri6, L); }),
       "ILLEGAL BASIS=5"},
      {fatal_message([&] { basisfun_basis(3, tri10, L); }), "ILLEGAL BASIS=7"},
      {fatal_message([&] { basisfun_basis(v, basisfun_code_of(21), L); }), "ILLEGAL BASIS=21"},
      {fatal_message([&] { basisfun_basis(1, basisfun_code_of(200), L); }), "ILLEGAL BASIS=200"},
  };
  // The message carries the numeric code, also for 21 and 200, which lie beyond the last code, 20.
  // The routine named is traporder_0 whichever form was called.
  for (auto& c : cases) EXPECT_EQ(c.got, c.want + " IN traporder_0");
}

}  // namespace
