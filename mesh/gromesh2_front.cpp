// gromesh2: the boundary nodes, the leg pool with its links, the closing of legs by front
// nodes and by protonodes, and the region loop.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "domain/domain.h"
#include "domain/dominpde.h"
#include "domain/edges.h"
#include "graphics/windat.h"
#include "mesh/gromesh2.h"
#include "mesh/gromesh2_inner.h"
#include "mesh/mesh2.h"
#include "mesh/refine2.h"
#include "problem/pdedat.h"
#include "runtime/debug.h"
#include "runtime/vem.h"

using namespace gromesh2_inner;

namespace {

// One set of hooks for the whole program, not kept per mesh; linkup and the region loop test each
// pointer before they call it.
gromesh2_view_hooks view = {nullptr, nullptr, nullptr};

// Starts the record's run state for a call on the problem (or none).
void start_run(gromesh2_state& st, pde* problem) {
  // Without a problem the GRID level is 0, so the region loop prints nothing, calls neither
  // show_region nor wait_key, and reports to the record's own quiet pad.
  st.run = {problem, problem != nullptr ? &problem->win->pad : &st.quiet, 0,
            problem != nullptr ? problem->debug[pdedat_debug_grid] : 0};
}

// The reference holds only until the pool grows: gromesh2_activate appends to the vector, so a
// caller that closes a leg must copy what it needs first or call this again afterwards.
gromesh2_leg& leg_of(gromesh2_state& st, int32_t leg) {
  return st.legs[static_cast<size_t>(leg - 1)];
}

bool stop_requested(const gromesh2_state& st) {
  const pde* problem = st.run.problem;
  return problem != nullptr && (problem->stop != 0 || problem->terminated != 0);
}

// The band test needs a feature record with at least one band; otherwise the plain region search
// answers.
uint16_t region_at_scan(const domain& d, const pointd& p, bool banded) {
  if (banded && d.feature != nullptr && d.feature->bands.nb > 0)
    return domain_find_region(d, p, d.feature->bands);
  return domain_find_region(d, p);
}

uint16_t region_at(const gromesh2_state& st, const domain& d, const pointd& p) {
  return region_lookup(st, d, p, true);
}

// ---- Region bins ----------------------------------------------------------------------------

// Marks mixed every bin that meets the box widened by m and where passes(centre x, centre y)
// holds.
template <class Passes>
void mix_box(gromesh2_region_bins& b, double xlo, double ylo, double xhi, double yhi, double m,
             Passes passes) {
  // The clamp cuts a box that sticks out of the grid down to the border bins. With v0 = 0, bin
  // side 2 and 5 bins, -3 gives bin 0 and 11 gives bin 4, so the region array is not indexed
  // outside its bounds.
  auto index = [&](double v, double v0, int32_t n) {
    return static_cast<int32_t>(
        std::clamp(std::floor((v - v0) / b.size), 0.0, static_cast<double>(n - 1)));
  };
  auto col = [&](double x) { return index(x, b.x0, b.nx); };
  auto row = [&](double y) { return index(y, b.y0, b.ny); };
  // A box wholly outside the grid must leave here: the clamp below would otherwise move it onto
  // the border bins and mark them without cause.
  if (xhi + m < b.x0 || yhi + m < b.y0 || xlo - m > b.x0 + b.nx * b.size ||
      ylo - m > b.y0 + b.ny * b.size)
    return;
  for (int32_t r = row(ylo - m); r <= row(yhi + m); ++r)
    for (int32_t c = col(xlo - m); c <= col(xhi + m); ++c)
      if (passes(b.x0 + (c + 0.5) * b.size, b.y0 + (r + 0.5) * b.size))
        b.region[static_cast<size_t>(r * b.nx + c)] = gromesh2_mixed;
}

}  // namespace

// A bin is mixed where a line, arc or elliptic arc (the edges a region test crosses), or a side
// of a region's box (which bounds the test), passes within m of it: m covers the moves of a
// tested point off the quantum grid and off the joints, and the rounding of the crossings.
// Every other bin takes the region of its centre, which each of its points has.
void gromesh2_inner::setup_region_bins(gromesh2_region_bins& b, const domain& d, double x0,
                                       double y0, double x1, double y1, double size) {
  // Zero counts mean "not set up" to region_lookup, so an early return leaves the slow but
  // complete region test in use. The negated comparisons also turn back values that are not
  // numbers.
  b.nx = b.ny = 0;
  if (!(size > 0) || !(x1 >= x0) || !(y1 >= y0)) return;
  // The loop doubles the bin side until at most a million bins are needed. A box of 3000 by 3000
  // with side 1 would take 3001 * 3001 bins, about nine million; side 2 still takes 1501 * 1501,
  // and side 4 fits with 751 * 751.
  const double w = x1 - x0, h = y1 - y0;
  while ((w / size + 1) * (h / size + 1) > 1.0e6) size *= 2;
  b.x0 = x0, b.y0 = y0, b.size = size;
  // The extra bin holds points on the upper border: for width 10 and side 2 a point at x1 has bin
  // position 5, which is valid among 6 bins.
  b.nx = static_cast<int32_t>(w / size) + 1;
  b.ny = static_cast<int32_t>(h / size) + 1;
  // Zero stands for "not decided yet". The marking steps write gromesh2_mixed, and the last loop
  // fills the bins that are still zero, so it has to run after all the marking.
  b.region.assign(static_cast<size_t>(b.nx) * static_cast<size_t>(b.ny), 0);
  // The rounding of coordinates grows with their size, so part of the margin m is taken relative
  // to the largest coordinate or the domain size.
  const double scale =
      std::max({std::fabs(x0), std::fabs(y0), std::fabs(x1), std::fabs(y1), d.bound.size});
  const double m =
      2 * std::max(d.bound.quantum, 0.0) + std::max(d.bound.tolerance, 0.0) + 1e-7 * scale;
  const double half = 0.5 * std::sqrt(2.0) * size;  // from a bin's centre to its corners
  auto always = [](double, double) { return true; };
  for (int32_t k = 1; k <= d.edges.count; ++k) {
    const edge& e = d.edges(k);
    if (e.shape != edges_line && e.shape != edges_arc && e.shape != edges_erc) continue;
    // The box starts inside out so that the first joint sets all its sides; a joint number of 0
    // means that the edge has no joint at that end.
    double xlo = 1e300, ylo = 1e300, xhi = -1e300, yhi = -1e300;
    for (uint16_t j : {e.from, e.to})
      if (j != 0) {
        xlo = std::min(xlo, d.joints(j).x), xhi = std::max(xhi, d.joints(j).x);
        ylo = std::min(ylo, d.joints(j).y), yhi = std::max(yhi, d.joints(j).y);
      }
    if (e.shape == edges_line) {
      if (e.from == 0 || e.to == 0) continue;
      const pointd f = {d.joints(e.from).x, d.joints(e.from).y},
                   g = {d.joints(e.to).x, d.joints(e.to).y};
      const double len = std::sqrt(norm2(sub(g, f)));
      // Bins whose centre lies far from the line through the joints are clear of it.
      mix_box(b, xlo, ylo, xhi, yhi, m, [&](double cx, double cy) {
        // The cross product over the length is the distance of the bin centre from the line. With
        // bin side 2, half is about 1.414: for a line along the x axis a centre at y = 1 is marked
        // and one at y = 3 is clear when m is small. A line of no length has no direction, so its
        // whole box is marked.
        return !(len > 0) || std::fabs(cross(sub(g, f), sub({cx, cy}, f))) / len <= half + m;
      });
      continue;
    }
    // The box takes the centre plus and minus both half axes, whichever part of the curve the edge
    // uses. A bin marked mixed without need costs a full region test later and nothing else.
    const edges_ellipse& c = e.arc;
    const double ra = std::fabs(c.a), rb = std::fabs(c.b);
    xlo = std::min(xlo, c.cx - ra), xhi = std::max(xhi, c.cx + ra);
    ylo = std::min(ylo, c.cy - rb), yhi = std::max(yhi, c.cy + rb);
    if (e.shape == edges_arc && e.from != 0 && e.to != 0) {
      // Bins wholly inside or wholly outside the circle are clear of the arc.
      mix_box(b, xlo, ylo, xhi, yhi, m, [&](double cx, double cy) {
        const double dc = std::sqrt(norm2(sub({cx, cy}, {c.cx, c.cy})));
        // The bin can touch the circle when its centre lies within half + m of the radius. For
        // radius 10 and bin side 2 that is a centre distance from about 8.586 - m to 11.414 + m.
        return dc - half <= ra + m && dc + half >= ra - m;
      });
      continue;
    }
    // Elliptic arcs, and arcs that lack a joint, get no distance test: their whole box becomes
    // mixed, the inside included.
    mix_box(b, xlo, ylo, xhi, yhi, m, always);
  }
  for (int32_t r = 1; r <= d.regions.count; ++r) {
    const rect3d& box = d.regions(r).box;
    // Each side goes in as a box without width or height, which mix_box widens by m; the inside of
    // the region's box is not touched.
    mix_box(b, box.xlo, box.ylo, box.xlo, box.yhi, m, always);
    mix_box(b, box.xhi, box.ylo, box.xhi, box.yhi, m, always);
    mix_box(b, box.xlo, box.ylo, box.xhi, box.ylo, m, always);
    mix_box(b, box.xlo, box.yhi, box.xhi, box.yhi, m, always);
  }
  for (int32_t r = 0; r < b.ny; ++r)
    for (int32_t col = 0; col < b.nx; ++col) {
      uint16_t& v = b.region[static_cast<size_t>(r * b.nx + col)];
      if (v == 0) v = region_at_scan(d, {b.x0 + (col + 0.5) * size, b.y0 + (r + 0.5) * size}, true);
    }
}

namespace {

// ---- Front nodes in their bins ------------------------------------------------------------

// Puts the node into the bins of front nodes, or takes it out, as its links and its place
// in the joint-node list now say.
void refresh_node(gromesh2_state& st, const meshes& mesh, int32_t node) {
  // While the boundary nodes are placed there are no bins yet, and the flags in joint and the
  // links alone carry the state. gromesh2_growfront lists the joint nodes once the bins exist, and
  // other nodes enter with their first leg.
  if (!bins_ready(st.node_bins)) return;
  const size_t n = static_cast<size_t>(node);
  const bool want = st.links[n].count > 0 || st.joint[n] != 0;
  // The listed flag makes the call repeatable: a node already in the right state is left alone, so
  // it cannot be put in twice or taken out twice.
  if (want == (st.listed[n] != 0)) return;
  // The bin is found again from the node's position, so a node must not move while it is listed;
  // it would be looked for in the wrong bin.
  const int32_t index = bins_index(st.node_bins, at(mesh, node));
  std::vector<int32_t>& bin = st.node_bins.items[static_cast<size_t>(index)];
  if (want) {
    bins_push(st.node_bins, index, node);
  } else {
    // The last item takes the removed node's place, so the order inside a bin is arbitrary. This
    // is why nearest breaks ties by node number.
    auto it = std::find(bin.begin(), bin.end(), node);
    *it = bin.back();
    bin.pop_back();
  }
  st.listed[n] = want ? 1 : 0;
}

// The three tables keep one length, with entry 0 unused. They grow by at least half, so that
// adding nodes one at a time does not resize them each time: with 100 entries and 101 needed they
// become 150.
void grow_node_tables(gromesh2_state& st, const meshes& mesh) {
  const size_t n = static_cast<size_t>(mesh.nodes.count) + 1;
  if (st.links.size() < n) {
    st.links.resize(std::max(n, st.links.size() + st.links.size() / 2));
    st.listed.resize(st.links.size());
    st.joint.resize(st.links.size());
  }
}

// The link must be entered before the refresh, which reads the link count to decide whether the
// node belongs in the bins.
void log_link(gromesh2_state& st, const meshes& mesh, int32_t node, int32_t leg) {
  st.links[static_cast<size_t>(node)].add(leg);
  refresh_node(st, mesh, node);
}

void unlog_link(gromesh2_state& st, const meshes& mesh, int32_t node, int32_t leg) {
  if (!st.links[static_cast<size_t>(node)].remove(leg)) {
    if (FILE* out = debug_stream()) std::fprintf(out, "BAD UNLOG_LINK %d, %d\n", node, leg);
    return;
  }
  refresh_node(st, mesh, node);
}

// The leg goes into each bin that its bounding box meets, so a query over several bins can meet
// the same leg more than once. A leg closed later stays in these bins until gromesh2_leg_update
// rebuilds them.
void bin_leg(gromesh2_state& st, const meshes& mesh, int32_t leg) {
  if (!bins_ready(st.leg_bins)) return;
  const gromesh2_leg& l = leg_of(st, leg);
  const pointd a = at(mesh, l.first), b = at(mesh, l.second);
  gromesh2_bins& bins = st.leg_bins;
  const int32_t c0 = bins_col(bins, std::min(a.x, b.x)), c1 = bins_col(bins, std::max(a.x, b.x));
  const int32_t r0 = bins_row(bins, std::min(a.y, b.y)), r1 = bins_row(bins, std::max(a.y, b.y));
  for (int32_t r = r0; r <= r1; ++r)
    for (int32_t c = c0; c <= c1; ++c) bins_push(bins, r * bins.nx + c, leg);
}

// Empties the pool and the links of its legs' nodes (no other node has any).
void empty_pool(gromesh2_state& st, const meshes& mesh) {
  // The walk goes over the pool's own nodes, so its cost follows the front and not the mesh. A
  // joint node still waiting to be used stays in the node bins, because its joint flag keeps it
  // there.
  for (const gromesh2_leg& l : st.legs)
    for (int32_t node : {l.first, l.second}) {
      st.links[static_cast<size_t>(node)].count = 0;
      st.links[static_cast<size_t>(node)].more.clear();
      refresh_node(st, mesh, node);
    }
  st.legs.clear();
  if (bins_ready(st.leg_bins)) bins_clear(st.leg_bins);
}

// Returns the number of the live leg from a to b, or 0. Looking under a is enough, since a leg is
// listed at both its ends. Direction counts: a leg from b to a faces the other way and does not
// match.
int32_t ifactive(const gromesh2_state& st, int32_t a, int32_t b) {
  const gromesh2_links& l = st.links[static_cast<size_t>(a)];
  for (int32_t i = 0; i < l.count; ++i) {
    const gromesh2_leg& g = st.legs[static_cast<size_t>(l[i] - 1)];
    if (g.first == a && g.second == b && (g.state == gromesh2_front || g.state == gromesh2_new))
      return l[i];
  }
  return 0;
}

int32_t new_layout_node(meshes& mesh, const pointd& p, double spacing) {
  gromesh2_state& st = gromesh2_module(mesh);
  VEM_ASSERT(spacing > 0, "node spacing positive");
  const int32_t n = meshes_new_node(mesh, p.x, p.y, st.region);
  mesh.nodes(n).value = static_cast<float>(spacing);
  // The spacing is stored as a float, and the maximum is taken from the stored value, not from the
  // argument. nearest derives its search radius from this maximum, so it must not lie below any
  // stored spacing.
  st.largest = std::max(st.largest, static_cast<double>(mesh.nodes(n).value));
  // The new node needs its table entries at once, because linkup soon lists legs under it. The
  // tables are empty only outside the work on the front, and then there is nothing to grow.
  if (!st.links.empty()) grow_node_tables(st, mesh);
  return n;
}

// lb and la are the live legs b to k and k to a, or 0. A side that is already a leg is used up by
// the triangle and closes. A missing side becomes a new leg in the opposite sense, a to k or k to
// b, so that its left side faces away from the triangle.
void linkup(meshes& mesh, int32_t leg, int32_t k, int32_t lb, int32_t la) {
  gromesh2_state& st = gromesh2_module(mesh);
  const int32_t a = leg_of(st, leg).first, b = leg_of(st, leg).second;
  // The mesh's setting for new cells is switched to tri3 just while this cell is made and then put
  // back, so the caller's choice survives.
  const basisfun_code basis = mesh.new_basis;
  mesh.new_basis = basisfun_code::tri3;
  const int32_t c = meshes_new_cell(mesh);
  mesh.new_basis = basis;
  mesh.cells(c).basis = basisfun_code::tri3;
  mesh.cells(c).region = st.region;
  meshes_new_nodecell(mesh, k, c);
  meshes_new_nodecell(mesh, a, c);
  meshes_new_nodecell(mesh, b, c);
  meshes_renode3(mesh, c, a, b, k);
  if (view.draw_side != nullptr) {
    const pointd pa = at(mesh, a), pb = at(mesh, b), pk = at(mesh, k);
    view.draw_side(mesh, pa.x, pa.y, pk.x, pk.y);
    view.draw_side(mesh, pb.x, pb.y, pk.x, pk.y);
  }
  // From here the pool may grow and move; a and b were copied above, so no reference into it is
  // used later.
  gromesh2_deactivate(mesh, a, b);
  if (la != 0)
    gromesh2_deactivate(mesh, k, a);
  else
    gromesh2_activate(mesh, a, k);
  if (lb != 0)
    gromesh2_deactivate(mesh, b, k);
  else
    gromesh2_activate(mesh, k, b);
}

// ---- Closing by existing nodes ------------------------------------------------------------

struct ranked {
  // Squared distance over the product of the two spacings, so that coarse and fine parts of the
  // mesh compare alike.
  double value;
  int32_t node;
};

// Picks up to four front or joint nodes close to m and offers them to gromesh2_close_link, nearest
// first; true as soon as one closes the leg. The picking ends before the first offer, since a
// closure changes the links and bins that it reads.
bool nearest(meshes& mesh, const pointd& m, int32_t leg, double s, double factor) {
  gromesh2_state& st = gromesh2_module(mesh);
  const int32_t a = leg_of(st, leg).first, b = leg_of(st, leg).second;
  const double bound = mesh.dom->feature != nullptr ? mesh.dom->feature->search : 6.0;
  const double bound2 = bound * bound;
  ranked best[4];
  int32_t kept = 0;
  auto consider = [&](int32_t n) {
    if (n == a || n == b) return;
    // A node at distance 3 with spacing 4, seen from a leg with s = 1, gets 9 / 4 = 2.25, well
    // below the default limit of 36.
    const double v = norm2(sub(m, at(mesh, n))) / (node_spacing(mesh, n) * s);
    if (!(v < bound2)) return;
    // Ties keep the lower node number first, as a scan in node order does.
    int32_t i = kept;
    while (i > 0 && (v < best[i - 1].value || (v == best[i - 1].value && n < best[i - 1].node)))
      --i;
    if (i >= 4) return;
    // With four kept the shift starts at the last slot and drops the worst. Values 1, 2, 3, 5 and
    // a new 2.5 become 1, 2, 2.5, 3.
    for (int32_t j = std::min(kept, int32_t{3}); j > i; --j) best[j] = best[j - 1];
    best[i] = {v, n};
    if (kept < 4) ++kept;
  };
  if (st.scan || !bins_ready(st.node_bins)) {
    for (int32_t n = 1; n <= mesh.nodes.count; ++n)
      if (st.links[static_cast<size_t>(n)].count > 0 || st.joint[static_cast<size_t>(n)] != 0)
        consider(n);
  } else {
    // No node spacing exceeds st.largest, so any node that passes the limit lies within this
    // radius: for bound 6, largest 4 and s = 1 it is 12. The small factor covers rounding, and
    // consider drops what lies too far out.
    const double r = bound * std::sqrt(st.largest * s) * (1 + 1e-9) + 1e-300;
    bins_visit(st.node_bins, m.x - r, m.y - r, m.x + r, m.y + r, consider);
  }
  for (int32_t i = 0; i < kept; ++i)
    if (gromesh2_close_link(mesh, leg, best[i].node, factor)) return true;
  return false;
}

int32_t close_links(meshes& mesh, double factor) {
  gromesh2_state& st = gromesh2_module(mesh);
  int32_t total = 0;
  for (;;) {
    int32_t closed = 0;
    // The length is fixed before the pass. Legs appended during it are in state gromesh2_new and
    // wait for gromesh2_leg_update, which makes them front legs for the next pass.
    const int32_t n = static_cast<int32_t>(st.legs.size());
    for (int32_t i = 1; i <= n; ++i) {
      // This reference is valid only up to the call of nearest, which may append to the pool; both
      // node numbers are read before that.
      const gromesh2_leg& l = leg_of(st, i);
      if (l.state != gromesh2_front) continue;
      const pointd m = mid(at(mesh, l.first), at(mesh, l.second));
      // The geometric mean of the end spacings: 1 and 4 give 2.
      const double s = std::sqrt(node_spacing(mesh, l.first) * node_spacing(mesh, l.second));
      if (nearest(mesh, m, i, s, factor)) ++closed;
    }
    if (closed == 0) break;
    total += closed;
    gromesh2_leg_update(mesh);
  }
  return total;
}

// ---- Linking protonodes -------------------------------------------------------------------

void remove_joint_node(gromesh2_state& st, const meshes& mesh, int32_t node) {
  // The flag must be cleared before the refresh. The node then leaves the bins unless legs are
  // listed under it.
  vectorl_delete(st.joint_nodes, node);
  st.joint[static_cast<size_t>(node)] = 0;
  refresh_node(st, mesh, node);
}

// Tries three apexes for each front leg in turn: a waiting joint node, the apex of an earlier leg
// of this pass, and last a new node at the leg's best point. Reusing an apex close by keeps two
// neighbouring legs from making two nodes almost on top of each other. Returns the number of legs
// closed this way.
int32_t link_protonodes(meshes& mesh) {
  gromesh2_state& st = gromesh2_module(mesh);
  const bool indexed = !st.scan && bins_ready(st.node_bins);
  if (indexed) {
    // The apex bins take the grid of the node bins, and setting them up also empties them, so that
    // apexes of an earlier pass, filed under old leg numbers, are gone.
    bins_setup(st.apex_bins, st.node_bins.x0, st.node_bins.y0,
               st.node_bins.x0 + st.node_bins.size * st.node_bins.nx,
               st.node_bins.y0 + st.node_bins.size * st.node_bins.ny, st.node_bins.size);
  }
  int32_t closures = 0;
  for (int32_t i = 1; i <= static_cast<int32_t>(st.legs.size()); ++i) {
    // This also skips legs closed as a side of an earlier triangle in this pass, and legs appended
    // by it, which are still in state gromesh2_new.
    if (leg_of(st, i).state != gromesh2_front) continue;
    const pointd p = leg_of(st, i).best;
    const double s = leg_of(st, i).spacing;
    // "Close" means within half the leg's spacing: for s = 2 the squared distance must be below 1.
    const double near2 = 0.25 * s * s;
    int32_t apex = 0;
    for (int32_t k = 1; k <= st.joint_nodes.length && apex == 0; ++k) {
      const int32_t node = st.joint_nodes(k);
      if (norm2(sub(p, at(mesh, node))) < near2 && gromesh2_close_link(mesh, i, node, 5.0)) {
        apex = node;
        remove_joint_node(st, mesh, node);
      }
    }
    if (apex == 0) {
      std::vector<int32_t>& cand = st.near;
      cand.clear();
      if (indexed) {
        const double r = 0.5 * s * (1 + 1e-9) + 1e-300;
        bins_visit(st.apex_bins, p.x - r, p.y - r, p.x + r, p.y + r, [&](int32_t j) {
          if (j < i) cand.push_back(j);
        });
        // The bins give the legs in no fixed order. Sorting restores the order of the full scan,
        // so the first match, and with it the mesh, is the same either way.
        std::sort(cand.begin(), cand.end());
      } else {
        for (int32_t j = 1; j < i; ++j) cand.push_back(j);
      }
      for (int32_t j : cand) {
        const gromesh2_leg& e = leg_of(st, j);
        const int32_t k = e.apex;  // closing appends legs, which may move the pool
        // An apex of 0 marks a leg that made no triangle in this pass, for example one closed as
        // the side of another leg's triangle.
        if ((e.state != gromesh2_front && e.state != gromesh2_closed) || k == 0) continue;
        if (norm2(sub(p, at(mesh, k))) < near2 && gromesh2_close_link(mesh, i, k, 5.0)) {
          apex = k;
          break;
        }
      }
    }
    // A node just made has no legs, so both sides are passed as missing.
    if (apex == 0 && gromesh2_validate(mesh, i, p, s)) {
      apex = new_layout_node(mesh, p, s);
      linkup(mesh, i, apex, 0, 0);
    }
    if (apex != 0) {
      // The leg is fetched anew because closing it may have moved the pool.
      leg_of(st, i).apex = apex;
      ++closures;
      if (indexed) bins_push(st.apex_bins, at(mesh, apex), i);
    }
    display_update_num(*st.run.pad, st.run.cells_line, mesh.cells.count);
    // A key press ends the pass early; the legs closed so far are still counted and cleared away
    // below.
    if (display_checkkey(*st.run.pad)) break;
  }
  // The update renumbers the legs, while the loop and the apex bins work with the old numbers, so
  // it has to wait until the loop is done.
  if (closures > 0) gromesh2_leg_update(mesh);
  return closures;
}

// ---- Boundary nodes -----------------------------------------------------------------------

bool meshed(const edge& e) { return e.external == 0; }

void print_edge_nodes(const meshes& mesh, uint16_t e) {
  FILE* out = debug_stream();
  if (out == nullptr) return;
  const vectorl& list = mesh.bnodes(e);
  std::fprintf(out, "BOUNDARY SEGMENT %d, %d nodes\n", e, list.length);
  std::fprintf(out, "NODES:");
  for (int32_t i = 1; i <= list.length; ++i) std::fprintf(out, " %d", list(i));
  std::fprintf(out, "\n");
}

// The edge's nodes from its samples: the integral of 1/spacing along the edge, divided
// into a whole number of equal parts.
void sample_edge(meshes& mesh, uint16_t e) {
  gromesh2_state& st = gromesh2_module(mesh);
  const domain& d = *mesh.dom;
  const edge& ed = d.edges(e);
  vectorl& list = mesh.bnodes(e);
  // mesh.extra holds the node made for each joint, set by gromesh2_grid_edges before any edge is
  // sampled.
  const int32_t start = mesh.extra(ed.from), end = mesh.extra(ed.to);
  remove_joint_node(st, mesh, start);
  vectorl_one_more(list, start);
  const features_profile& prof = features_profile_of(*d.feature, e);
  const vectord& t = prof.positions;
  const vectord& h = prof.spacings;
  const int32_t n = t.length;
  std::vector<double>& cum = st.cum;
  cum.assign(static_cast<size_t>(std::max(n, 1)) + 1, 0.0);
  for (int32_t k = 2; k <= n; ++k) {
    VEM_ASSERT(h(k) > 0 && h(k - 1) > 0, "sample spacings positive");
    // Adds the number of spacings that fit between two samples, using their mean spacing.
    // Positions 0, 1, 3 with spacings 0.5, 0.5, 1.5 give the sums 0, 2, 4.
    cum[static_cast<size_t>(k)] =
        cum[static_cast<size_t>(k - 1)] + (t(k) - t(k - 1)) / (0.5 * (h(k) + h(k - 1)));
  }
  const double total = n >= 1 ? cum[static_cast<size_t>(n)] : 0.0;
  // Rounds to the nearest whole number of parts but keeps at least one, so a short edge gets just
  // its two joint nodes. A total of 2.4 gives 2 parts of 1.2 each.
  const int32_t m = std::max(int32_t{1}, static_cast<int32_t>(std::lround(total)));
  const double step = total / m;
  // The targets rise with j, so k moves forward and need not start again for each node.
  int32_t k = 2;
  for (int32_t j = 1; j < m; ++j) {
    const double target = j * step;
    while (k < n && !(cum[static_cast<size_t>(k)] > target)) ++k;
    const double c0 = cum[static_cast<size_t>(k - 1)], c1 = cum[static_cast<size_t>(k)];
    // In the example above the step is 1. Target 1 falls halfway between the first two samples, at
    // position 0.5; target 2 falls on the second sample, at 1; target 3 lies halfway to the last,
    // at position 2 with spacing 1. The strict comparison in the search makes c1 greater than the
    // target and so than c0, which keeps the divisor above zero.
    const double f = (target - c0) / (c1 - c0);
    pointd p{};
    edges_move_dist(ed, d.joints, t(k - 1) + f * (t(k) - t(k - 1)), p);
    const int32_t node = new_layout_node(mesh, p, h(k - 1) + f * (h(k) - h(k - 1)));
    // gromesh2_place_node looks at the kind of both ends of a leg before it asks for their common
    // edge, so nodes on curved edges must carry it.
    mesh.nodes(node).kind = meshes_edge;
    mesh.nodes(node).number = e;
    vectorl_one_more(list, node);
  }
  remove_joint_node(st, mesh, end);
  // The end node goes in last, so the list runs from the edge's from joint to its to joint; the
  // region loop takes the direction of its legs from this order.
  vectorl_one_more(list, end);
}

// The image edge's nodes: those of its partner mapped through the periodic transform,
// listed from its own start joint.
void map_edge(meshes& mesh, uint16_t e, uint16_t partner, const periodic_image& img) {
  gromesh2_state& st = gromesh2_module(mesh);
  const domain& d = *mesh.dom;
  const edge& ed = d.edges(e);
  const edge& pe = d.edges(partner);
  const vectorl& source = mesh.bnodes(partner);
  vectorl& list = mesh.bnodes(e);
  const int32_t start = mesh.extra(ed.from), end = mesh.extra(ed.to);
  const pointd from_image = dominpde_map(img.transform, {d.joints(pe.from).x, d.joints(pe.from).y});
  // The partner may run the opposite way. The image of its start joint is compared with both ends
  // of this edge, and the nearer one decides the direction.
  const bool forward =
      pointd_distance(from_image, at(mesh, start)) <= pointd_distance(from_image, at(mesh, end));
  remove_joint_node(st, mesh, start);
  vectorl_one_more(list, start);
  const int32_t n = source.length;
  for (int32_t i = 2; i < n; ++i) {
    // Only the inner nodes are mapped, as the ends are this edge's own joint nodes. Read backward,
    // a partner list of 5 nodes gives its nodes 4, 3 and 2.
    const int32_t s = source(forward ? i : n + 1 - i);
    const int32_t node =
        new_layout_node(mesh, dominpde_map(img.transform, at(mesh, s)), node_spacing(mesh, s));
    mesh.nodes(node).kind = meshes_edge;
    mesh.nodes(node).number = e;
    vectorl_one_more(list, node);
  }
  remove_joint_node(st, mesh, end);
  vectorl_one_more(list, end);
}

void release(gromesh2_state& st, const meshes& mesh) {
  // The pool goes first, while the link tables it reaches into still exist. The list of joint
  // nodes is kept, because gromesh2_growfront reads it after its final release.
  empty_pool(st, mesh);
  st.legs.shrink_to_fit();
  st.links.clear();
  st.links.shrink_to_fit();
  st.listed.clear();
  st.joint.clear();
  for (gromesh2_bins* b : {&st.node_bins, &st.leg_bins, &st.point_bins, &st.apex_bins})
    *b = gromesh2_bins{};
  st.regions = gromesh2_region_bins{};
}

}  // namespace

// ---- Links and bins -------------------------------------------------------------------------

void gromesh2_links::add(int32_t leg) {
  // Entry i lives in first below held and at more[i - held] from there on, so more holds exactly
  // the entries beyond the sixth.
  if (count < held)
    first[count] = leg;
  else
    more.push_back(leg);
  ++count;
}

bool gromesh2_links::remove(int32_t leg) {
  int32_t i = count - 1;
  while (i >= 0 && (*this)[i] != leg) --i;
  if (i < 0) return false;
  // The later entries move down one place, from more into first where needed, so the order of the
  // others is kept.
  for (int32_t j = i; j + 1 < count; ++j) {
    const int32_t next = (*this)[j + 1];
    if (j < held)
      first[j] = next;
    else
      more[static_cast<size_t>(j - held)] = next;
  }
  --count;
  // The count is already lowered here: going from 7 to 6 the one spilled entry has just moved into
  // first[5], and its old place is dropped.
  if (count >= held) more.pop_back();
  return true;
}

void gromesh2_inner::bins_setup(gromesh2_bins& b, double x0, double y0, double x1, double y1,
                                double size) {
  const double w = std::max(x1 - x0, 0.0), h = std::max(y1 - y0, 0.0);
  // The lower limit keeps the side above zero, even for a box without extent, since w and h are
  // divided by it.
  size = std::max(size, 1e-12 * std::max({w, h, 1e-300}));
  // At most about four million bins.
  while ((w / size + 1) * (h / size + 1) > 4.0e6) size *= 2;
  b.x0 = x0;
  b.y0 = y0;
  b.size = size;
  b.nx = static_cast<int32_t>(w / size) + 1;
  b.ny = static_cast<int32_t>(h / size) + 1;
  const size_t n = static_cast<size_t>(b.nx) * static_cast<size_t>(b.ny);
  // The old contents are cleared through the list of used bins before the grid changes. The item
  // table grows but does not shrink, so those old indexes stay valid and the bins keep their
  // storage for the next use.
  bins_clear(b);
  if (b.items.size() < n) b.items.resize(n);
}

void gromesh2_inner::bins_clear(gromesh2_bins& b) {
  for (int32_t i : b.used) b.items[static_cast<size_t>(i)].clear();
  b.used.clear();
}

uint16_t gromesh2_inner::region_lookup(const gromesh2_state& st, const domain& d, const pointd& p,
                                       bool banded) {
  const gromesh2_region_bins& b = st.regions;
  if (b.nx > 0 && !st.scan) {
    const double fx = (p.x - b.x0) / b.size, fy = (p.y - b.y0) / b.size;
    // The signs are tested before the casts, which cut toward zero and would put -0.5 into bin 0.
    // A point outside the grid or in a mixed bin goes on to the full test.
    if (fx >= 0 && fy >= 0 && fx < b.nx && fy < b.ny) {
      const uint16_t r =
          b.region[static_cast<size_t>(static_cast<int32_t>(fy) * b.nx + static_cast<int32_t>(fx))];
      if (r != gromesh2_mixed) return r;
    }
  }
  return region_at_scan(d, p, banded);
}

void gromesh2_set_view_hooks(const gromesh2_view_hooks& hooks) { view = hooks; }
const gromesh2_view_hooks& gromesh2_get_view_hooks() { return view; }

void gromesh2_print(FILE* out, const meshes& mesh, const char* title) {
  const gromesh2_state& st = gromesh2_module(mesh);
  std::fprintf(out, "\n        %s\n", title);
  // Indexed by the leg state; the mark for free legs does not show up, as those are skipped.
  static const char marks[] = "0!+-";
  for (size_t i = 0; i < st.legs.size(); ++i) {
    const gromesh2_leg& l = st.legs[i];
    if (l.state == gromesh2_free) continue;
    const pointd a = at(mesh, l.first), b = at(mesh, l.second);
    std::fprintf(out, "%5u |   %6d %6d %c (%g,%g) (%g,%g) BEST (%g,%g) S=%g\n",
                 static_cast<unsigned>(i + 1), l.first, l.second, marks[l.state & 3], a.x, a.y, b.x,
                 b.y, l.best.x, l.best.y, l.spacing);
  }
}

// ---- Legs -----------------------------------------------------------------------------------

double gromesh2_place_node(meshes& mesh, int32_t a, int32_t b, pointd& candidate, pointd& base) {
  // Finds the height and the spacing together, since each depends on the other: the height follows
  // from the spacing s, and s is then averaged with the target spacing at the point reached.
  gromesh2_state& st = gromesh2_module(mesh);
  const pointd p1 = at(mesh, a), p2 = at(mesh, b);
  base = mid(p1, p2);
  if (mesh.nodes(a).kind != 0 && mesh.nodes(b).kind != 0) {
    // A leg along a curved edge starts from the curve and not from its chord, so the midpoint is
    // pushed onto the edge first.
    const uint16_t e = meshes_common_edge(mesh, a, b);
    if (e != 0 && mesh.dom->edges(e).shape != edges_line)
      edges_push_to_bdry(mesh.dom->edges(e), base);
  }
  const pointd d = sub(p2, p1);
  const double length = std::sqrt(norm2(d));
  const double s0 = std::sqrt(node_spacing(mesh, a) * node_spacing(mesh, b));
  VEM_ASSERT(s0 > 0 && length > 0, "leg with positive spacing and length");
  double s = s0, t = 0.5;
  for (int pass = 1; pass <= 41; ++pass) {
    // t is the height as a fraction of the leg length. It starts at 0.5 and changes by at most 0.1
    // per pass: a leg of length 1 in a uniform spacing of 1 climbs from 0.5 to 1 in steps of 0.1.
    const double h = std::sqrt(s * s0) / length;
    const double t_new = std::clamp(h, t - 0.1, t + 0.1);
    // (-d.y, d.x) is the leg turned to its left and has the leg's length. From (0,0) to (2,0) with
    // t_new = 0.5 the candidate is (1,1).
    candidate = {base.x - t_new * d.y, base.y + t_new * d.x};
    s = std::sqrt(st.spacing_at(mesh, candidate) * s);
    const double t_old = t;
    // From pass 21 on the height is averaged with the last one, which damps a search that swings
    // between two values; after 41 passes the last result stands.
    t = pass >= 21 ? 0.5 * (t_new + t) : t_new;
    if (std::fabs(t - t_old) < 0.001 * std::fabs(t)) break;
  }
  return s;
}

int32_t gromesh2_activate(meshes& mesh, int32_t a, int32_t b) {
  gromesh2_state& st = gromesh2_module(mesh);
  const gromesh2_links& l = st.links[static_cast<size_t>(a)];
  for (int32_t i = 0; i < l.count; ++i) {
    gromesh2_leg& g = leg_of(st, l[i]);
    if (g.first == a && g.second == b) {
      // The leg exists already, so no second one is made. A leg already in the front keeps its
      // state.
      if (g.state != gromesh2_front) g.state = gromesh2_new;
      return l[i];
    }
  }
  pointd c{}, m{};
  const double s = gromesh2_place_node(mesh, a, b, c, m);
  // The test point lies one hundredth of the way from the base to the candidate, just off the leg
  // on its unmeshed side. If that spot is not in the current region there is nothing to fill
  // there, and 0 says that no leg was made.
  if (region_at(st, *mesh.dom, {0.99 * m.x + 0.01 * c.x, 0.99 * m.y + 0.01 * c.y}) != st.region)
    return 0;
  st.legs.push_back({a, b, 0, gromesh2_new, s, s, c, c});
  const auto leg = static_cast<int32_t>(st.legs.size());
  log_link(st, mesh, a, leg);
  log_link(st, mesh, b, leg);
  bin_leg(st, mesh, leg);
  return leg;
}

void gromesh2_deactivate(meshes& mesh, int32_t a, int32_t b) {
  gromesh2_state& st = gromesh2_module(mesh);
  const gromesh2_links& l = st.links[static_cast<size_t>(a)];
  for (int32_t i = 0; i < l.count; ++i) {
    const int32_t leg = l[i];
    gromesh2_leg& g = leg_of(st, leg);
    if (g.first != a || g.second != b || g.state == gromesh2_free) continue;
    // The leg leaves the links at once, but stays in the pool and its bins as closed until
    // gromesh2_leg_update, so the numbers of the other legs do not change during a pass.
    if (g.state == gromesh2_front || g.state == gromesh2_new) g.state = gromesh2_closed;
    unlog_link(st, mesh, a, leg);
    unlog_link(st, mesh, b, leg);
    // The loop must end here, since the unlinking has just changed the list it walks.
    return;
  }
}

void gromesh2_leg_update(meshes& mesh) {
  gromesh2_state& st = gromesh2_module(mesh);
  // The links hold the old leg numbers, so they are emptied for the whole pool before any new
  // number is entered.
  for (const gromesh2_leg& l : st.legs)
    for (int32_t node : {l.first, l.second}) {
      st.links[static_cast<size_t>(node)].count = 0;
      st.links[static_cast<size_t>(node)].more.clear();
    }
  size_t kept = 0;
  for (size_t i = 0; i < st.legs.size(); ++i) {
    const gromesh2_leg l = st.legs[i];
    if (l.state != gromesh2_front && l.state != gromesh2_new) {
      refresh_node(st, mesh, l.first);
      refresh_node(st, mesh, l.second);
      continue;
    }
    // The legs that stay move down in their old order: if leg 1 is closed, 2 in front and 3 new,
    // the last two become legs 1 and 2, both in state front. Leg numbers held from before the call
    // are void.
    st.legs[kept] = l;
    st.legs[kept].state = gromesh2_front;
    ++kept;
    st.links[static_cast<size_t>(l.first)].add(static_cast<int32_t>(kept));
    st.links[static_cast<size_t>(l.second)].add(static_cast<int32_t>(kept));
  }
  st.legs.resize(kept);
  // The loop above may have taken a node out of the bins before a later leg was listed under it
  // again; with the links complete, this second pass puts such nodes back.
  for (const gromesh2_leg& l : st.legs) {
    refresh_node(st, mesh, l.first);
    refresh_node(st, mesh, l.second);
  }
  if (bins_ready(st.leg_bins)) {
    bins_clear(st.leg_bins);
    for (int32_t k = 1; k <= static_cast<int32_t>(kept); ++k) bin_leg(st, mesh, k);
  }
}

bool gromesh2_close_link(meshes& mesh, int32_t leg, int32_t k, double factor) {
  gromesh2_state& st = gromesh2_module(mesh);
  const int32_t a = leg_of(st, leg).first, b = leg_of(st, leg).second;
  const pointd p1 = at(mesh, a), p2 = at(mesh, b), pk = at(mesh, k);
  const pointd e = sub(p2, p1);
  const double cr = cross(e, sub(pk, p2));
  // cr is twice the area of the triangle, so k must lie strictly to the left of the leg; a node on
  // its line is refused. This also makes cr fit to divide by below.
  if (!(cr > 0)) return false;
  const int32_t lb = ifactive(st, b, k), la = ifactive(st, k, a);
  const double s12 = node_spacing(mesh, a) * node_spacing(mesh, b);
  const double m2 = std::min(norm2(e), s12);
  const double f2 = factor * factor;
  const double dk2 = norm2(sub(pk, p2)), d1k = norm2(sub(p1, pk));
  // The size limits apply only when both other sides would be new. For a leg of length 1, spacings
  // of 1 and k at (0.5, 0.866) the first term is 0.866 and both squared sides are 1, within the
  // starting factor of about 1.8. If one side is already a leg, that side is not measured.
  if (lb == 0 && la == 0 &&
      !(std::sqrt(s12) * cr / (m2 * node_spacing(mesh, k)) <= factor && dk2 <= f2 * m2 &&
        d1k <= f2 * m2))
    return false;
  // Each term is minus the cotangent of the angle at one end of the leg, so angles there above
  // about 111.8 degrees are refused. For a leg from (0,0) to (1,0), k at (1.3, 1) gives 0.3 at the
  // second node and passes, while (1.5, 1) gives 0.5 and fails.
  if (!(dot(e, sub(p1, pk)) / cr <= 0.4 && dot(e, sub(pk, p2)) / cr <= 0.4)) return false;
  if (lb == 0) {
    // A new side may be at most factor times the target spacing at its own middle; a side that is
    // already a leg is not tested.
    const double g = st.spacing_at(mesh, mid(p2, pk)) * factor;
    if (!(g * g >= dk2)) return false;
  }
  if (la == 0) {
    const double g = st.spacing_at(mesh, mid(p1, pk)) * factor;
    if (!(g * g >= d1k)) return false;
  }
  const pointd centroid{(p1.x + p2.x + pk.x) / 3, (p1.y + p2.y + pk.y) / 3};
  if (region_at(st, *mesh.dom, centroid) != st.region) return false;
  if (gromesh2_cross_front(mesh, p1, pk, 1e-5) || gromesh2_cross_front(mesh, p2, pk, 1e-5))
    return false;
  // The tests come first because linkup makes the cell and changes the front, and nothing here
  // takes that back.
  linkup(mesh, leg, k, lb, la);
  return true;
}

// ---- Boundary nodes -------------------------------------------------------------------------

void gromesh2_grid_edges(pde* problem, meshes& mesh) {
  VEM_TRACE("gromesh2_grid_edges_0");
  gromesh2_state& st = gromesh2_module(mesh);
  domain& d = *mesh.dom;
  VEM_ASSERT(d.feature != nullptr, "spacing features built");
  vectorl_resize(mesh.extra, d.joints.count, d.joints.count);
  for (int32_t j = 1; j <= d.joints.count; ++j) mesh.extra(j) = 0;
  vector2l_resize(mesh.bnodes, d.edges.count, d.edges.count);
  for (int32_t e = 1; e <= d.edges.count; ++e)
    vectorl_resize(mesh.bnodes(e), 0, mesh.bnodes(e).capacity);
  vectorl_resize(st.joint_nodes, 0, st.joint_nodes.capacity);
  st.largest = 0;
  // One entry makes the tables non-empty, which is what tells new_layout_node to grow them with
  // each node.
  st.links.assign(1, gromesh2_links{});
  st.listed.assign(1, 0);
  st.joint.assign(1, 0);
  st.node_bins = gromesh2_bins{};
  for (int32_t j = 1; j <= d.joints.count; ++j) {
    const joint& jt = d.joints(j);
    bool on_mesh = jt.kind == 3;
    for (int32_t i = 1; i <= jt.edges.length && !on_mesh; ++i)
      on_mesh = meshed(d.edges(jt.edges(i)));
    if (!on_mesh) continue;
    // A joint off every meshed edge and not of kind 3 gets no node, and its entry in mesh.extra
    // stays 0.
    const int32_t n = new_layout_node(mesh, {jt.x, jt.y}, d.feature->joints(j));
    mesh.extra(j) = n;
    mesh.nodes(n).kind = meshes_joint;
    mesh.nodes(n).number = static_cast<uint16_t>(j);
    vectorl_one_more(st.joint_nodes, n);
    grow_node_tables(st, mesh);
    st.joint[static_cast<size_t>(n)] = 1;
  }
  if (d.extrusion_byte == 0)
    for (int32_t j = 1; j <= d.joints.count; ++j) {
      const joint& jt = d.joints(j);
      if (jt.image != 0 && mesh.extra(j) != 0 && mesh.extra(jt.image) != 0)
        vectorll_insert(mesh.periodic, mesh.extra(j), mesh.extra(jt.image));
    }
  // Which edges are images of others, and of which.
  std::vector<std::pair<uint16_t, uint16_t>> partner(static_cast<size_t>(d.edges.count) + 1,
                                                     {0, 0});
  // partner is indexed by the image edge and gives its source edge and the number of the periodic
  // record with the transform; a source of 0 means that the edge is sampled on its own.
  for (int32_t p = 1; p <= d.periodics.count; ++p) {
    const periodic_image& img = d.periodics(p);
    for (int32_t k = 1; k <= img.images.length && k <= img.edges.length; ++k)
      if (img.images(k) != 0) partner[img.images(k)] = {img.edges(k), static_cast<uint16_t>(p)};
  }
  start_run(st, problem);
  display& pad = *st.run.pad;
  const uint16_t line = display_report_num(pad, 0, "BOUNDARY ", 0);
  const bool grid = st.run.grid != 0;
  for (int32_t e = 1; e <= d.edges.count; ++e) {
    display_update_num(pad, line, e);
    if (!meshed(d.edges(e)) || partner[static_cast<size_t>(e)].first != 0) continue;
    sample_edge(mesh, static_cast<uint16_t>(e));
    if (grid) print_edge_nodes(mesh, static_cast<uint16_t>(e));
  }
  // Image edges need a second pass: map_edge copies the finished node list of the partner, which
  // may have a higher edge number.
  for (int32_t e = 1; e <= d.edges.count; ++e) {
    const auto [source, p] = partner[static_cast<size_t>(e)];
    if (!meshed(d.edges(e)) || source == 0) continue;
    map_edge(mesh, static_cast<uint16_t>(e), source, d.periodics(p));
    if (grid) print_edge_nodes(mesh, static_cast<uint16_t>(e));
  }
  display_unreport(pad, line);
}

// ---- The region loop ------------------------------------------------------------------------

void gromesh2_growfront(pde* problem, meshes& mesh) {
  VEM_TRACE("gromesh2_growfront_0");
  gromesh2_state& st = gromesh2_module(mesh);
  domain& d = *mesh.dom;
  start_run(st, problem);
  if (st.run.grid > 0) {
    if (FILE* out = debug_stream()) std::fprintf(out, "GROWFRONT\n");
  }
  st.links.resize(1);
  grow_node_tables(st, mesh);
  // Links, flags and bins start empty for the whole mesh; the joint flags are then set again from
  // the list of joint nodes that no edge has used.
  for (int32_t n = 1; n <= mesh.nodes.count; ++n) {
    st.links[static_cast<size_t>(n)] = gromesh2_links{};
    st.listed[static_cast<size_t>(n)] = 0;
    st.joint[static_cast<size_t>(n)] = 0;
  }
  for (int32_t k = 1; k <= st.joint_nodes.length; ++k)
    st.joint[static_cast<size_t>(st.joint_nodes(k))] = 1;
  st.legs.clear();
  st.largest = 0;
  double lox = 1e300, loy = 1e300, hix = -1e300, hiy = -1e300;
  for (int32_t n = 1; n <= mesh.nodes.count; ++n) {
    const meshes_node& p = mesh.nodes(n);
    st.largest = std::max(st.largest, static_cast<double>(p.value));
    lox = std::min(lox, p.x), hix = std::max(hix, p.x);
    loy = std::min(loy, p.y), hiy = std::max(hiy, p.y);
  }
  if (mesh.nodes.count > 0 && st.largest > 0) {
    bins_setup(st.node_bins, lox, loy, hix, hiy, 3 * st.largest);
    bins_setup(st.leg_bins, lox, loy, hix, hiy, 2 * st.largest);
    for (int32_t k = 1; k <= st.joint_nodes.length; ++k) refresh_node(st, mesh, st.joint_nodes(k));
    setup_region_bins(st.regions, d, lox, loy, hix, hiy, 2 * st.largest);
  }
  for (int32_t r = d.regions.count; r >= 1; --r) {
    if (d.regions(r).type != regions_include) continue;
    const int32_t cells_before = mesh.cells.count;
    st.region = static_cast<uint16_t>(r);
    const uint16_t region_line = display_report_num(*st.run.pad, 0, "REGION ", r);
    st.run.cells_line = display_report_num(*st.run.pad, 0, "CELLS ", mesh.cells.count);
    empty_pool(st, mesh);
    if (st.run.grid > 0) {
      if (view.show_region != nullptr) view.show_region(problem, st.region);
      if (FILE* out = debug_stream()) std::fprintf(out, "\n BEGIN REGION %d\n", r);
    }
    // The list runs along the edge, so a region on its left takes the legs as listed and one on
    // its right takes them reversed, which puts the region on the left of each leg. A list 4, 7, 9
    // gives 4-7 and 7-9, or 7-4 and 9-7. An edge with the region on both sides gives both sets.
    for (int32_t e = 1; e <= d.edges.count; ++e) {
      const edge& ed = d.edges(e);
      const vectorl& list = mesh.bnodes(e);
      if (ed.left == r)
        for (int32_t i = 1; i < list.length; ++i) gromesh2_activate(mesh, list(i), list(i + 1));
      if (ed.right == r)
        for (int32_t i = 1; i < list.length; ++i) gromesh2_activate(mesh, list(i + 1), list(i));
    }
    gromesh2_leg_update(mesh);
    bool stalled = false;
    while (!st.legs.empty() && !stop_requested(st)) {
      // Each round without a closure loosens the limit by a tenth, and any closure starts again
      // from the strict value, so well-shaped triangles come first. Without a closure 13 rounds
      // are run, the last at about 5.65, before the region counts as stalled.
      double factor = 1.8000001;
      int32_t closed = 0;
      for (;;) {
        closed = close_links(mesh, factor);
        if (st.run.grid > 1 && view.wait_key != nullptr) view.wait_key();
        // The best points are placed anew in each round, because close_links may have removed,
        // added and renumbered legs.
        gromesh2_place_protonodes(mesh);
        gromesh2_merge_protonodes(mesh);
        closed += link_protonodes(mesh);
        if (st.run.grid > 1 && view.wait_key != nullptr) view.wait_key();
        factor *= 1.1;
        if (st.legs.empty() || closed > 0 || stop_requested(st) || factor > 6.0) break;
      }
      if (closed == 0 && !st.legs.empty() && !stop_requested(st)) {
        stalled = true;
        break;
      }
    }
    display_unreport(*st.run.pad, st.run.cells_line);
    display_unreport(*st.run.pad, region_line);
    if (stop_requested(st)) {
      // A stop leaves before the neighbours are resolved, so the mesh is incomplete at this point.
      release(st, mesh);
      return;
    }
    if (stalled) {
      // The front's storage is given up before the error is raised, so it is freed whether or not
      // that call returns.
      release(st, mesh);
      const std::string text = "Mesh generation failed in region " + std::to_string(r);
      pdedat_parse_err(problem, d.regions(r).position, text.c_str());
    }
    // A region without area, or one too thin for any cell of its spacing, makes no leg
    // and so no cell: nothing would be solved there.
    if (mesh.cells.count == cells_before) {
      release(st, mesh);
      const std::string text = "Mesh generation made no cells in region " + std::to_string(r) +
                               " (it has no area, or is too thin for the mesh spacing)";
      pdedat_parse_err(problem, d.regions(r).position, text.c_str());
    }
  }
  mesh2_resolve_nabors2(mesh, 0);
  release(st, mesh);
  for (int32_t k = 1; k <= st.joint_nodes.length; ++k) {
    const int32_t node = st.joint_nodes(k);
    if (mesh.nodes(node).nodecells.length > 0) continue;
    // A joint node that no triangle took up is switched off, and comes back only when a cell that
    // contains it is split at it.
    mesh.nodes(node).alive = 0;
    const pointd p = at(mesh, node);
    for (int32_t c = 1; c <= mesh.cells.count; ++c) {
      const meshes_cell& cell = mesh.cells(c);
      if (!cell.alive) continue;
      const pointd a = at(mesh, cell.nodes(1)), b = at(mesh, cell.nodes(2)),
                   q = at(mesh, cell.nodes(3));
      if (!meshes_incell(a, b, q, p, -1e-6)) continue;
      refine2_radial_split_tri3(mesh, c, node);
      mesh.nodes(node).alive = 1;
    }
  }
}
