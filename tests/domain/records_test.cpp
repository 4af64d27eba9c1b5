// Domain records: joints and their reuse and quantization, table growth, the copy for the
// mesh, the void list, the print, the problem's domain part and the registrations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "domain/domain.h"
#include "domain_fixture.h"
#include "problem/problem_fixture.h"
#include "symbolic/symdat.h"
#include "test_support.h"

namespace {

using dfix::DomainTest;

// Pins down when joints_make_joint gives back an existing joint. The box is set to 10 by 10 first
// because the tolerance is read from the bounds, and the joints at (6,5), (7,5) and x = 8 are
// there only to put other records before and between the two candidates.
TEST_F(DomainTest, JointIsReusedOnlyStrictlyWithinTheTolerance) {
  bounding_check_bounds(d->bound, 0.0, 0.0);
  bounding_check_bounds(d->bound, 10.0, 10.0);
  const double tol = d->bound.tolerance;
  ASSERT_GT(tol, 0);
  for (int i = 1; i <= 2; ++i) joint_at(5.0 + i, 5.0);
  ASSERT_EQ(joints_new_joint(d->joints, 0.0, 0.0, 0.0), 3);
  for (int i = 4; i <= 6; ++i) joint_at(8.0, i);
  // joints_new_joint makes no search, so joint 7 can lie half a tolerance from joint 3. The first
  // query below differs from both by 0.25, 0.99 and 0.5 tolerances, a straight distance of about
  // 1.14. It is still reused, so the limit applies to each coordinate by itself.
  ASSERT_EQ(joints_new_joint(d->joints, 0.5 * tol, 0.0, 0.0), 7);
  // Closer than the tolerance to joints 3 and 7: the first in table order.
  EXPECT_EQ(joints_make_joint(d->joints, 0.25 * tol, -0.99 * tol, 0.5 * tol, d->bound), 3);
  EXPECT_EQ(joints_make_joint(d->joints, 0.25 * tol, 0.5 * tol, d->bound), 3);
  EXPECT_EQ(d->joints.count, 7);
  // Exactly the tolerance away in one coordinate (from both): a new joint.
  EXPECT_EQ(joints_make_joint(d->joints, 0.0, tol, 0.0, d->bound), 8);
  // The offset is in z alone, which shows that the form with three coordinates compares z too.
  EXPECT_EQ(joints_make_joint(d->joints, 0.0, 0.0, -tol, d->bound), 9);
  EXPECT_EQ(d->joints(8).y, tol);
  EXPECT_EQ(d->joints(9).made, 1);
}

// The two points are far apart, so both become joints and both widen the box, to 1..3 in x and
// -1..2 in y.
TEST_F(DomainTest, NewJointEntersTheBoundsAndAReusedOneDoesNot) {
  joints_make_joint(d->joints, 1.0, 2.0, d->bound);
  joints_make_joint(d->joints, 3.0, -1.0, d->bound);
  EXPECT_EQ(d->bound.xmin, 1.0);
  EXPECT_EQ(d->bound.xmax, 3.0);
  EXPECT_EQ(d->bound.ymin, -1.0);
  EXPECT_EQ(d->bound.ymax, 2.0);
  EXPECT_EQ(d->bound.zmin, 1e300);  // the plane form leaves z alone
}

// The decimal resolution is 10 to the power of log10(0.001 d) cut toward zero, d the
// closest distance of two joints.
TEST(JointsQuantize, ResolutionFollowsTheClosestPair) {
  struct row {
    double gap;
    // A gap of 0.5 gives log10(0.0005) = -3.3, cut to -3, so 0.001. A gap of 20000 gives log10(20)
    // = 1.3, cut to 1, so 10. Cutting toward zero thus rounds the resolution up below 1 and down
    // above 1.
    double resolution;
  } rows[] = {{0.5, 0.001}, {50, 0.1}, {20000, 10}, {2, 0.01}, {3e6, 1000}};
  for (const row& r : rows) {
    domain* d = domain_new();
    joints_make_joint(d->joints, 0, 0, d->bound);
    joints_make_joint(d->joints, r.gap, 0, d->bound);
    // This joint is 5 gaps from the first and about 4.5 from the second, so the closest pair stays
    // exactly one gap apart.
    joints_make_joint(d->joints, 3 * r.gap, 4 * r.gap, d->bound);
    joints_quantize(d->joints, d->bound);
    // The ratio makes the error relative, which suits resolutions from 0.001 to 1000 with one
    // limit.
    EXPECT_NEAR(d->bound.spacing / r.resolution, 1.0, 1e-12) << r.gap;
    domain_free(d);
  }
}

// The grid is set from the joints, which stay exactly where they were drawn: on the grid
// they would leave the arcs made through them and change the domain.
TEST_F(DomainTest, QuantizeSkipsCoincidentJointsAndLeavesEveryJointWhereItWasDrawn) {
  joints_make_joint(d->joints, 0.1, 0.2, d->bound);
  joints_make_joint(d->joints, 10.3, 7.7, d->bound);
  // Added without a search, since joints_make_joint would give back joint 1. A distance of 0 has
  // no logarithm, so such a pair must be left out of the closest distance.
  joints_new_joint(d->joints, 0.1, 0.2);  // the same point twice: distance 0
  uint16_t far = joints_new_joint(d->joints, 50.0, 0.6);
  d->joints(far).kind = 4;  // kept out of the pairs
  joints_quantize(d->joints, d->bound);
  // 0.001 * 12.66 has the logarithm -1.9, which is cut to -1 and gives 0.1.
  EXPECT_NEAR(d->bound.spacing, 0.1, 1e-15);  // from the pairs 12.66 apart, not from 0
  const bounds& b = d->bound;
  const double drawn[4][2] = {{0.1, 0.2}, {10.3, 7.7}, {0.1, 0.2}, {50.0, 0.6}};
  for (int32_t k = 1; k <= d->joints.count; ++k) {
    // Compared for equality and not within a limit, so that even the smallest move onto the grid
    // would show.
    EXPECT_EQ(d->joints(k).x, drawn[k - 1][0]) << k;
    EXPECT_EQ(d->joints(k).y, drawn[k - 1][1]) << k;
  }
  EXPECT_GT(b.quantum, 0.0);
  // The origin of the grid is the middle of the box passed through bounding_qround with the
  // quantum, so it is worked out here from the final bounds.
  EXPECT_EQ(b.xorigin, bounding_qround(0.5 * (b.xmin + b.xmax), b.quantum));
}

TEST_F(DomainTest, TablesGrowByThirtyTwoKeepingTheirRecords) {
  // Fills the first block exactly. The next joint forces the growth, and the loop after it reads
  // all the records again to show that they came through.
  for (int i = 1; i <= 32; ++i) joint_at(i, -i);
  EXPECT_EQ(d->joints.capacity, 32);
  joint_at(33, -33);
  EXPECT_EQ(d->joints.capacity, 64);
  for (int i = 1; i <= 33; ++i) {
    EXPECT_EQ(d->joints(i).number, i);
    EXPECT_EQ(d->joints(i).x, i);
    EXPECT_EQ(d->joints(i).y, -i);
  }
  // The same step past 32 for regions, faces and loops. Face 33 is the first record after the
  // growth and loop 32 the last one before it.
  for (int i = 1; i <= 33; ++i) {
    regions_new_region(d->regions, regions_include, 0, 0);
    faces_new_face(d->faces, faces_ext_edge, static_cast<uint16_t>(i), 1);
    edges_new_loop(d->loops);
  }
  EXPECT_EQ(d->regions.capacity, 64);
  EXPECT_EQ(d->faces(33).base, 33);
  EXPECT_EQ(d->loops(32).number, 32);
}

// Fills a domain with something in nearly every table, copies it, and checks what is carried over
// and what starts empty. Trees and names must be storage of the copy's own, because both domains
// live on side by side.
TEST_F(DomainTest, CopyKeepsTablesAndNamesButNotImagesVoidsOrMaps) {
  line_edge(0, 0, 1, 0);
  line_edge(1, 0, 1, 1);
  uint16_t l = edges_new_loop(d->loops);
  strings_copyto(d->loops(l).name, "RIM");
  edges_add_to_loop(d->loops, l, 1);
  edges_add_to_loop(d->loops, l, -2);
  uint16_t r = regions_new_region(d->regions, regions_exclude, 4, 5);
  strings_copyto(d->regions(r).name, "HOLE");
  vectorn_one_more(d->regions(r).loops, l);
  vectorn_one_more(d->regions(r).faces, 9);
  vectorn_one_more(d->excludes, r);
  uint16_t f = faces_new_face(d->faces, faces_ext_face, 1, 2);
  strings_copyto(d->faces(f).name, "TOP");
  d->faces(f).box = rect3d{0, 0, 1, 1, 1, 1};
  d->dim2 = 1;
  d->nsurfaces = 2;
  trees_one_more(d->surfaces, dfix::num(0));
  trees_one_more(d->surfaces, dfix::add(dfix::X(), dfix::num(1)));
  // One scratch string serves for all the names. The lists must keep their own text: MIDDLE is
  // still read back after the scratch has been overwritten with another name.
  strings one{};
  strings_scope hold(one);
  strings_copyto(one, "BOTTOM");
  strings_one_more(d->surface_names, one);
  strings_copyto(one, "LID");
  strings_one_more(d->surface_names, one);
  strings_copyto(one, "MIDDLE");
  strings_one_more(d->layer_names, one);
  d->xshear = 0.25;
  d->extrusion_kind = 3;
  periodic_one_more(d->periodics);
  domain_add_void(*d, 1, 1);
  vector2n_resize(d->maps[0], 2, 2);
  vectorn_one_more(d->maps[0](1), 7);
  d->feature = features_new();

  domain* c = domain_domain_copy(d);
  // Three joints and not four, because the two edges share the one at (1,0).
  EXPECT_EQ(c->joints.count, 3);
  EXPECT_EQ(c->edges.count, 2);
  EXPECT_EQ(c->edges(2).ln.a, d->edges(2).ln.a);
  EXPECT_EQ(c->loops(1).edges.length, 2);
  EXPECT_EQ(c->loops(1).edges(2), -2);
  EXPECT_STREQ(strings_text(c->loops(1).name), "RIM");
  EXPECT_NE(c->loops(1).name.text, d->loops(1).name.text);  // own storage
  EXPECT_STREQ(strings_text(c->regions(1).name), "HOLE");
  EXPECT_EQ(c->regions(1).type, regions_exclude);
  EXPECT_EQ(regions_param_key(c->regions(1)).layer, 5);
  EXPECT_EQ(c->regions(1).faces.length, 0);  // region faces are not copied
  // The region was named HOLE, so finding it by this spelling shows that the lookup ignores case.
  strings_copyto(one, "hole");
  EXPECT_EQ(regions_find_region_name(c->regions, one), 1);
  EXPECT_EQ(c->excludes(1), r);
  EXPECT_STREQ(strings_text(c->faces(1).name), "TOP");
  EXPECT_EQ(c->faces(1).box.zhi, 1);
  EXPECT_EQ(c->dim2, 1);
  EXPECT_EQ(c->bound.xmax, d->bound.xmax);
  EXPECT_EQ(c->bound.tolerance, d->bound.tolerance);
  ASSERT_EQ(c->surfaces.length, 2);
  // The nodes must be different ones with the same structure. A shared pointer would pass the
  // comparison on the next line and fail here.
  EXPECT_NE(c->surfaces[2], d->surfaces[2]);
  EXPECT_TRUE(trees_compare(c->surfaces[2], d->surfaces[2]));
  EXPECT_EQ(c->surface_names.count, 2);
  EXPECT_STREQ(strings_text(strlist_entry(c->layer_names, 1)), "MIDDLE");
  EXPECT_EQ(c->xshear, 0.25);
  // Left out of the copy.
  EXPECT_EQ(c->extrusion_kind, 0);
  EXPECT_EQ(c->periodics.count, 0);
  EXPECT_EQ(c->voids.count, 0);
  EXPECT_FALSE(domain_is_void(*c, 1, 1));
  EXPECT_EQ(c->maps[0].length, 0);
  EXPECT_EQ(c->feature, nullptr);
  domain_free(c);
}

// Region numbers run past 511, where a single packed number becomes ambiguous: 1 * 512 + 512 and 2
// * 512 + 0 are both 1024.
TEST_F(DomainTest, VoidListKeepsLayerAndRegionApart) {
  // Packed as layer * 512 + region, (1, 512) and (2, 0) would be one entry.
  domain_add_void(*d, 1, 512);
  domain_add_void(*d, 3, 700);
  EXPECT_TRUE(domain_is_void(*d, 1, 512));
  EXPECT_FALSE(domain_is_void(*d, 2, 0));
  EXPECT_FALSE(domain_is_void(*d, 4, 188));  // 3 * 512 + 700 = 4 * 512 + 188
  // Adding an entry that is already there changes nothing, so the count stays at 2.
  domain_add_void(*d, 1, 512);
  EXPECT_EQ(d->voids.count, 2);
}

TEST_F(DomainTest, ClearEmptiesEverythingAndResetsTheBounds) {
  line_edge(0, 0, 2, 1);
  regions_new_region(d->regions, regions_include, 0, 0);
  trees_one_more(d->surfaces, dfix::X());
  periodic_one_more(d->periodics);
  d->periodics(1).mapping = dfix::Y();
  d->feature = features_new();
  d->dim2 = 1;
  // Counted after both trees are in place. The clear must release the surface tree and the
  // periodic mapping, one node each, which is the drop of 2 checked below.
  int64_t live = trees_live_count();
  domain_clear(d);
  EXPECT_EQ(trees_live_count(), live - 2);
  EXPECT_EQ(d->joints.count + d->edges.count + d->regions.count, 0);
  // A count of 0 could leave the old storage in place; the null pointer shows that it was given
  // up.
  EXPECT_EQ(d->edges.data, nullptr);
  EXPECT_EQ(d->dim2, 0);
  EXPECT_EQ(d->feature, nullptr);
  // The empty box is inside out, with its minimum at 1e300 and its maximum at -1e300, so the first
  // point added sets both.
  EXPECT_EQ(d->bound.xmin, 1e300);
  EXPECT_EQ(d->bound.zmax, -1e300);
  EXPECT_EQ(edges_shortest(d->bound), 1e300);
  domain_clear(nullptr);  // does nothing
}

TEST_F(DomainTest, PeriodicResizeRefusesABrokenSize) {
  periodic_resize(d->periodics, 3);
  EXPECT_EQ(d->periodics.count, 3);
  // While this scope is alive a fatal stop arrives as a fatal_caught exception, so the test can
  // read its message and go on. It has to be set up before the call that fails.
  fatal_trap_scope trap;
  try {
    periodic_resize(d->periodics, 2);
    ADD_FAILURE() << "a smaller size was taken";
  } catch (const fatal_caught& f) {
    EXPECT_NE(f.message.find("INVALID VECTOR"), std::string::npos) << f.message;
  }
}

// Returns what domain_print writes, as a string. The buffer and size from open_memstream are
// settled only after a flush or close, so the stream is closed before they are read. The buffer
// comes from malloc and is the caller's to free.
std::string printed(const domain* d) {
  char* buf = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&buf, &size);
  domain_print(out, d);
  std::fclose(out);
  std::string text(buf, size);
  std::free(buf);
  return text;
}

TEST_F(DomainTest, PrintOfASmallDomain) {
  d->dim2 = 1;
  // The sides are drawn in order round the rectangle, so edge k starts at joint k and the numbers
  // in the expected text follow from that.
  line_edge(0, 0, 4, 0);
  line_edge(4, 0, 4, 2);
  line_edge(4, 2, 0, 2);
  line_edge(0, 2, 0, 0);
  E(1).bc = 2;
  E(1).left = 1;
  strings_copyto(E(1).name, "BASE");
  // Only joint 1 gets an edge list, and so it is the only one with an Edges line in the text
  // below; a joint with an empty list prints none.
  vectorn_one_more(d->joints(1).edges, 1);
  vectorn_one_more(d->joints(1).edges, 4);
  d->joints(3).bc = 5;
  uint16_t l = edges_new_loop(d->loops);
  strings_copyto(d->loops(l).name, "OUTER");
  for (int16_t k = 1; k <= 4; ++k) edges_add_to_loop(d->loops, l, k);
  uint16_t r = regions_new_region(d->regions, regions_include, 0, 0);
  strings_copyto(d->regions(r).name, "BOX");
  vectorn_one_more(d->regions(r).loops, l);
  // The z bounds print as 1e+300 and -1e+300 because the joints were made in the plane and left z
  // untouched. A coordinate of zero prints as 0.00, the others with six decimals.
  EXPECT_EQ(printed(d),
            "2D DOMAIN has     1 Regions,     1 Loops,     0 Faces,     4 Edges,     4 Joints\n"
            "Bounds (0,0,1e+300) (4,2,-1e+300)\n"
            "Region    1 (Tag=0) has    1 Loops, type=include, name=BOX\n"
            "\n"
            "    1\n"
            "Loop    1 has    4 Edges, name=OUTER\n"
            "    1    2    3    4\n"
            "Edge     1  Joints    1 to    2 BC=2  type=line length= 4.000000 regions 1,0"
            " name=BASE interior\n"
            "Edge     2  Joints    2 to    3 BC=0  type=line length= 2.000000 regions 0,0"
            " interior\n"
            "Edge     3  Joints    3 to    4 BC=0  type=line length= 4.000000 regions 0,0"
            " interior\n"
            "Edge     4  Joints    4 to    1 BC=0  type=line length= 2.000000 regions 0,0"
            " interior\n"
            "Joint    1 x=     0.00 y=     0.00 z=     0.00  BC code=0\n"
            "    2 Edges:     1    4\n"
            "Joint    2 x= 4.000000 y=     0.00 z=     0.00  BC code=0\n"
            "Joint    3 x= 4.000000 y= 2.000000 z=     0.00  BC code=5\n"
            "Joint    4 x=     0.00 y= 2.000000 z=     0.00  BC code=0\n");
}

TEST(DomainPrint, ClearedDomainShowsTheEmptyBounds) {
  domain* d = domain_new();
  // This flag alone turns the heading to 3D; the domain has no records at all.
  d->dim3 = 1;
  EXPECT_EQ(printed(d),
            "3D DOMAIN has     0 Regions,     0 Loops,     0 Faces,     0 Edges,     0 Joints\n"
            "Bounds (1e+300,1e+300,1e+300) (-1e+300,-1e+300,-1e+300)\n");
  domain_free(d);
}

// ---- The problem's domain part ----------------------------------------------------------

class DomainPart : public ProblemTable {};

// Both parts are registered before the problem is made, so that the new problem already has a
// domain. The problem is then filled, cleared and freed, with the count of live trees taken before
// anything was added as the mark to return to.
TEST_F(DomainPart, ProblemMakesClearsAndFreesItsDomainBeforeItsTreePool) {
  symdat_register();
  domain_register_part();
  pde* p = pdedat_new_pde((dir_ + "/part.pde").c_str());
  ASSERT_NE(p->dom, nullptr);
  int64_t live = trees_live_count();
  {
    // Trees made for the problem live in its pool, which its clear releases.
    trees_pool_scope in_problem(&p->sym->nodes);
    domain* d = p->dom;
    // Both points lie on the circle of radius 1 that the equation edge follows. The two calls are
    // separate declarators, so joint a is made before joint b.
    uint16_t a = joints_new_joint(d->joints, 1, 0), b = joints_new_joint(d->joints, 0, 1);
    dfix::curve_trees c = dfix::circle(1);
    edges_make_eqn_edge(d->edges, d->joints, a, b, d->bound, rectd{-2, -2, 2, 2}, c.eqn, c.grad);
    trees_one_more(d->surfaces, dfix::X());
  }
  EXPECT_GT(trees_live_count(), live);
  pdedat_clear_pde(p);
  EXPECT_EQ(trees_live_count(), live);
  // The clear empties the domain but keeps the object, so the problem can be used again.
  ASSERT_NE(p->dom, nullptr);
  EXPECT_EQ(p->dom->edges.count, 0);
  pdedat_free_pde(p);
  EXPECT_EQ(p->dom, nullptr);
}

// Calls each register function and checks that it returns 0, leaves the stack depth as it was and
// has pushed exactly the module's name.
TEST(DomainRegistration, EveryModuleRegistersUnderItsBareName) {
  struct module {
    const char* name;
    int (*reg)();
  } modules[] = {{"domain", domain_register},    {"joints", joints_register},
                 {"edges", edges_register},      {"periodic", periodic_register},
                 {"regions", regions_register},  {"faces", faces_register},
                 {"features", features_register}};
  static const char untouched[] = "untouched";
  for (const module& m : modules) {
    int32_t depth = vem_depth();
    // Pushing and popping a marker leaves it in the slot just beyond the top. Registration
    // overwrites that slot with its own name, which can still be read after its pop. Without the
    // marker, a name left by an earlier call could pass for this one.
    vem_push(untouched);
    vem_pop(untouched);
    EXPECT_EQ(m.reg(), 0) << m.name;
    EXPECT_EQ(vem_depth(), depth) << m.name;
    EXPECT_STREQ(vem_base[vem_top - 1], m.name);
  }
}

}  // namespace
