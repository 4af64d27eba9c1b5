// domain: the domain record, copy, clear, print and the problem's domain part; the region
// holding a point, region bounds and the regions beside each edge.
#include "domain/domain.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "problem/pdedat.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"
#include "symbolic/params.h"

// Owns a domain record from allocation to release and answers which region holds a point. Point
// queries first move the point off the quantization grid, then test exclude regions, then include
// regions from the highest number down, each by its box and an odd count of edge crossings. The
// same tests run with or without bands, an index that cuts the edges visited but not the answer.
// Tables are numbered from 1 and refer to each other by number, with 0 standing for none. The
// order of preparation matters: region boxes must exist before any point is located, and edges are
// tagged by locating points beside them.
int domain_register() {
  VEM_TRACE("domain");
  return 0;
}

// The empty bounds: the first point sets the box.
static void reset_bounds(bounds& b) {
  b = bounds{};
  b.xmin = b.ymin = b.zmin = 1e300;
  b.xmax = b.ymax = b.zmax = -1e300;
  // A running minimum must start high, as the box does: value initialization alone would leave 0,
  // which no edge length could lower.
  edges_shortest(b) = 1e300;
}

domain* domain_new() {
  VEM_TRACE("domain_new_0");
  domain* d = nullptr;
  vem_alloc(d, 1);
  ::new (static_cast<void*>(d)) domain{};
  // The record's size is added to vem_xmem here and taken off in domain_free, so the two must stay
  // paired for the total to balance.
  vem_xmem += static_cast<int64_t>(sizeof(domain));
  reset_bounds(d->bound);
  return d;
}

void domain_clear(domain* d) {
  VEM_TRACE("domain_clear_0");
  if (d == nullptr) return;
  joints_free(d->joints);
  edges_free(d->edges);
  faces_free(d->faces);
  edges_free(d->loops);
  regions_free(d->regions);
  vectorn_free(d->excludes);
  vectorl_free(d->longs);
  trees_free(d->surfaces, true);
  trees_free(d->gradients, true);
  trees_free(d->divergences, true);
  vectorb_free(d->flat);
  strings_free(d->surface_names, true);
  strings_free(d->layer_names, true);
  textin_free(d->surface_positions);
  for (vector2n& m : d->maps) vector2n_free(m, 1);
  vectorn_free(d->shorts);
  pointl_free(d->voids);
  periodic_free(d->periodics);
  features_free(d->feature);
  *d = domain{};
  // The assignment above zeroed the bounds, and a zero box would count the origin as a point of
  // the domain.
  reset_bounds(d->bound);
}

void domain_free(domain*& d) {
  VEM_TRACE("domain_free_0");
  if (d == nullptr) return;
  // The tables are released first, while the record still points at them; the destructor and the
  // release of the record itself follow.
  domain_clear(d);
  d->~domain();
  vem_free(d);
  vem_xmem -= static_cast<int64_t>(sizeof(domain));
}

domain* domain_domain_copy(const domain* d) {
  VEM_TRACE("domain_domain_copy_0");
  domain* c = domain_new();
  c->dim1 = d->dim1;
  c->dim2 = d->dim2;
  c->dim3 = d->dim3;
  c->extrusion = d->extrusion;
  c->extrusion_byte = d->extrusion_byte;
  for (int i = 0; i < 4; ++i) c->field8[i] = d->field8[i];
  c->nsurfaces = d->nsurfaces;
  c->plotcount = d->plotcount;
  // Entries are copied one by one in ascending order so that each keeps its number: loops name
  // edges, regions name loops, and excludes and longs name regions and joints by number.
  for (int32_t k = 1; k <= d->joints.count; ++k) joints_copy_joint(c->joints, d->joints(k));
  for (int32_t k = 1; k <= d->edges.count; ++k) edges_copy_edge(c->edges, d->edges(k));
  for (int32_t k = 1; k <= d->faces.count; ++k) faces_copy_face(c->faces, d->faces(k));
  for (int32_t k = 1; k <= d->loops.count; ++k) edges_copy_loop(c->loops, d->loops(k));
  for (int32_t k = 1; k <= d->regions.count; ++k) regions_copy_region(c->regions, d->regions(k));
  c->bound = d->bound;
  vectorn_copyto(c->excludes, d->excludes);
  vectorl_copyto(c->longs, d->longs);
  if (d->nsurfaces > 0) {
    for (int32_t k = 1; k <= d->surfaces.length; ++k)
      trees_one_more(c->surfaces, trees_copy(d->surfaces[k]));
    for (int32_t k = 1; k <= d->surface_names.count; ++k)
      strings_one_more(c->surface_names, strlist_entry(d->surface_names, k));
    // Layers lie between surfaces, so with nsurfaces 3 at most 2 layer names are copied.
    for (int32_t k = 1; k < d->nsurfaces && k <= d->layer_names.count; ++k)
      strings_one_more(c->layer_names, strlist_entry(d->layer_names, k));
  }
  c->xshear = d->xshear;
  c->yshear = d->yshear;
  vectorn_copyto(c->shorts, d->shorts);
  return c;
}

void domain_print(FILE* out, const domain* d) {
  VEM_TRACE("domain_print_0");
  std::fprintf(out, d->dim3 ? "3D " : "2D ");
  std::fprintf(out, "DOMAIN has %5d Regions, %5d Loops, %5d Faces, %5d Edges, %5d Joints\n",
               d->regions.count, d->loops.count, d->faces.count, d->edges.count, d->joints.count);
  const bounds& b = d->bound;
  std::fprintf(out, "Bounds (%g,%g,%g) (%g,%g,%g)\n", b.xmin, b.ymin, b.zmin, b.xmax, b.ymax,
               b.zmax);
  for (uint16_t k = 1; k <= d->regions.count; ++k) regions_print(out, d->regions, k);
  for (uint16_t k = 1; k <= d->loops.count; ++k) edges_print(out, d->loops, k);
  for (uint16_t k = 1; k <= d->faces.count; ++k) faces_print(out, d->faces, k);
  for (uint16_t k = 1; k <= d->edges.count; ++k) edges_print(out, d->edges, k);
  for (uint16_t k = 1; k <= d->joints.count; ++k) joints_print(out, d->joints, k);
}

void domain_add_void(domain& d, uint16_t layer, uint16_t region) {
  VEM_TRACE("domain_add_void_0");
  // The check keeps each pair in the list once, however often the same void is declared.
  if (!domain_is_void(d, layer, region)) pointl_one_more(d.voids, pointl{layer, region});
}

bool domain_is_void(const domain& d, uint16_t layer, uint16_t region) {
  VEM_TRACE("domain_is_void_0");
  for (int32_t i = 1; i <= d.voids.count; ++i)
    if (d.voids(i).x == layer && d.voids(i).y == region) return true;
  return false;
}

regions_key domain_region_key(const domain* d, int32_t r) {
  if (d != nullptr && r >= 1 && r <= d->regions.count) {
    const regions_key key = regions_param_key(d->regions(r));
    // A key whose region is 0 counts as not given, and the region then falls back to its own
    // number with layer 0.
    if (key.region != 0) return key;
  }
  return regions_key{.region = static_cast<uint16_t>(r), .layer = 0};
}

const trees* domain_region_param(const domain* d, const params& list, int32_t number, int32_t r) {
  const regions_key key = domain_region_key(d, r);
  return params_find_param_def(list, number, key.region, key.layer);
}

int domain_register_part() {
  VEM_TRACE("domain_register_part_0");
  pdedat_set_part(pdedat_part::domain,
                  {[](pde* p) {
                     // An existing domain is kept, so running this again neither leaks nor
                     // replaces the record.
                     if (p->dom == nullptr) p->dom = domain_new();
                   },
                   [](pde* p) { domain_clear(p->dom); }, [](pde* p) { domain_free(p->dom); }});
  return 0;
}

// ---- Regions: point location, bounds and edge sides -------------------------------------

// Calls visit(edge) for every edge of the loops of region r, in loop order.
template <class Visit>
static void region_edges(const domain& d, const region& r, Visit visit) {
  for (int32_t i = 1; i <= r.loops.length; ++i) {
    const loop& l = d.loops(r.loops(i));
    for (int32_t k = 1; k <= l.edges.length; ++k) {
      int32_t e = l.edges(k);
      // The sign of an edge number is dropped, as crossings don't depend on direction. An edge
      // listed by two loops of the region is visited twice, which leaves the parity of a crossing
      // count unchanged.
      if (e != 0) visit(d.edges(e < 0 ? -e : e));
    }
  }
}

// The band holding level y, clamped to the bands.
static int32_t band_of(const features_bands& bands, double y) {
  // With y0 0, height 0.25 and 4 bands, y 0.6 gives t 2.4 and band 2, while y 1.0 gives t 4 and is
  // clamped to band 3. The negated test below also sends a NaN to band 0.
  double t = (y - bands.y0) / bands.height;
  if (!(t >= 0)) return 0;
  if (t >= bands.nb) return bands.nb - 1;
  return static_cast<int32_t>(t);
}

// Calls visit(edge) for every edge of region r a ray at level y can meet: all of them, in
// loop order, without bands; those of y's band, in the same order, with them.
template <class Visit>
static void region_edges_at(const domain& d, uint16_t r, double y, const features_bands* bands,
                            Visit visit) {
  if (bands == nullptr || bands->nb == 0 || r > bands->nregions) {
    region_edges(d, d.regions(r), visit);
    return;
  }
  // Slots run region by region, nb to each: with nb 256, region 3 and band 10 give slot 522, whose
  // items run from first(523) + 1 to first(524).
  int32_t s = (r - 1) * bands->nb + band_of(*bands, y);
  for (int32_t i = bands->first(s + 1) + 1; i <= bands->first(s + 2); ++i)
    visit(d.edges(bands->items(i)));
}

static bool joint_on_ray(const domain& d, uint16_t r, const pointd& p,
                         const features_bands* bands) {
  bool on = false;
  region_edges_at(d, r, p.y, bands, [&](const edge& e) {
    for (uint16_t j : {e.from, e.to})
      if (j != 0 && d.joints(j).y == p.y && d.joints(j).x <= p.x) on = true;
  });
  return on;
}

static bool region_holds(const domain& d, const pointd& p, uint16_t r,
                         const features_bands* bands) {
  const region& reg = d.regions(r);
  const rect3d& box = reg.box;
  // The box must have been set by domain_bound_regions. Its widening keeps points near the
  // region's extreme edges strictly inside, so that the crossing count decides them.
  if (!(p.x > box.xlo && p.x < box.xhi && p.y > box.ylo && p.y < box.yhi)) return false;
  // The crossing counts leave out an edge's end joints, so a ray through a joint would miss
  // both edges there; no joint lies within a hair of the moved ray.
  pointd q = p;
  // The second term keeps the step from vanishing in rounding far from the origin: at y 1e9 in a
  // box of size 1, adding 1e-9 would change nothing, while 16 epsilons of y give about 3.6e-6.
  double hair = std::max(1e-9 * std::max(box.xhi - box.xlo, box.yhi - box.ylo),
                         16 * std::numeric_limits<double>::epsilon() * std::fabs(p.y));
  // Each try steps from p.y and not from the last q.y, so the ray is moved by at most 16 hairs in
  // all.
  for (int32_t k = 1; k <= 16 && joint_on_ray(d, r, q, bands); ++k) q.y = p.y + k * hair;
  int32_t count = 0;
  // The band is chosen by the moved level q.y; the band of p.y could lack an edge that the moved
  // ray meets.
  region_edges_at(d, r, q.y, bands,
                  [&](const edge& e) { count += edges_cross_yline(e, d.joints, q); });
  return (count & 1) != 0;
}

bool test_region(const domain& d, const pointd& p, uint16_t r) {
  VEM_TRACE("test_region_0");
  return region_holds(d, p, r, nullptr);
}

static bool excluded(const domain& d, const pointd& p, const features_bands* bands) {
  for (int32_t i = 1; i <= d.excludes.length; ++i)
    if (region_holds(d, p, d.excludes(i), bands)) return true;
  return false;
}

bool exclude_point(const domain& d, const pointd& p) {
  VEM_TRACE("exclude_point_0");
  return excluded(d, p, nullptr);
}

// A copy of p just short of halfway between grid lines, so never on a grid line, where
// joints at binary fractions and the axis-parallel edges through them lie. Before the
// joints are quantized there is no grid to leave.
static pointd off_grid(const domain& d, const pointd& p) {
  pointd q = p;
  if (d.bound.quantum > 0) bounding_off_grid(d.bound, q);
  return q;
}

bool domain_check_region(const domain& d, uint16_t r, const pointd& p) {
  VEM_TRACE("domain_check_region_0");
  // The exclude test and the region test below both use the moved point, so they can't disagree
  // about a point on a shared boundary.
  pointd q = off_grid(d, p);
  if (d.excludes.length > 0 && exclude_point(d, q)) return false;
  if (d.regions(r).type != regions_include) return false;
  return test_region(d, q, r);
}

bool domain_check_region(const domain& d, uint16_t r, double x, double y) {
  VEM_TRACE("domain_check_region_1");
  return domain_check_region(d, r, pointd{x, y});
}

static uint16_t locate(const domain& d, const pointd& p, const features_bands* bands) {
  pointd q = off_grid(d, p);
  if (d.excludes.length > 0 && excluded(d, q, bands)) return 0;
  // Regions may overlap, and the later one wins: a point inside include regions 1 and 3 belongs to
  // 3.
  for (int32_t r = d.regions.count; r >= 1; --r)
    if (d.regions(r).type == regions_include && region_holds(d, q, static_cast<uint16_t>(r), bands))
      return static_cast<uint16_t>(r);
  return 0;
}

uint16_t domain_find_region(const domain& d, const pointd& p) {
  VEM_TRACE("domain_find_region_0");
  return locate(d, p, nullptr);
}

uint16_t domain_find_region(const domain& d, const pointd& p, const features_bands& bands) {
  VEM_TRACE("domain_find_region_1");
  return locate(d, p, &bands);
}

uint16_t find_region(const domain& d, double x, double y) {
  VEM_TRACE("find_region_0");
  return domain_find_region(d, pointd{x, y});
}

// The levels an edge can meet a horizontal ray at or hold a joint at: its box, its joints and
// for a curve the whole ellipse, widened by pad against rounding in the box.
static void edge_levels(const domain& d, const edge& e, double pad, double& lo, double& hi) {
  lo = e.box.ylo;
  hi = e.box.yhi;
  // Joints are taken in besides the box because joint_on_ray compares their exact y; a joint
  // outside its edge's levels would go unnoticed in the banded search.
  for (uint16_t j : {e.from, e.to})
    if (j != 0) lo = std::min(lo, d.joints(j).y), hi = std::max(hi, d.joints(j).y);
  if (e.shape == edges_arc || e.shape == edges_erc) {
    // The larger half axis bounds the ellipse at any rotation: centre y 1 with half axes 2 and 1
    // gives the levels -1 to 3.
    double r = std::max(std::fabs(e.arc.a), std::fabs(e.arc.b));
    lo = std::min(lo, e.arc.cy - r);
    hi = std::max(hi, e.arc.cy + r);
  }
  lo -= pad;
  hi += pad;
}

void domain_build_bands(const domain& d, features_bands& bands) {
  VEM_TRACE("domain_build_bands_0");
  // Until the layout is settled nb stays 0, so each early return leaves bands that make the
  // queries scan every edge.
  bands.nb = 0;
  bands.nregions = d.regions.count;
  double ylo = 1e300, yhi = -1e300;
  int32_t entries = 0;
  for (int32_t r = 1; r <= d.regions.count; ++r)
    region_edges(d, d.regions(r), [&](const edge& e) {
      ylo = std::min(ylo, e.box.ylo);
      yhi = std::max(yhi, e.box.yhi);
      ++entries;
    });
  if (entries < 64 || !(yhi > ylo)) return;  // a scan is as quick
  double pad = 1e-9 * (yhi - ylo);
  // The number of bands grows with the root of the edge entries: 64 entries give 256 bands, and
  // 1024 or more give the cap of 1024.
  int32_t nb =
      std::clamp(static_cast<int32_t>(32 * std::sqrt(static_cast<double>(entries))), 1, 1024);
  // This bounds the slot table at 4194304 entries: 1024 bands serve up to 4096 regions, and beyond
  // that the full scan is used.
  if (static_cast<int64_t>(nb) * d.regions.count > 1 << 22) return;
  // The origin, height and nb must be set before the buckets are filled, because band_of reads
  // them in the callback.
  bands.y0 = ylo;
  bands.height = (yhi - ylo) / nb;
  bands.nb = nb;
  int32_t slots = nb * d.regions.count;
  features_fill_buckets(bands.first, bands.items, slots, [&](auto put) {
    for (int32_t r = 1; r <= d.regions.count; ++r) {
      const region& reg = d.regions(r);
      for (int32_t i = 1; i <= reg.loops.length; ++i) {
        const loop& l = d.loops(reg.loops(i));
        for (int32_t k = 1; k <= l.edges.length; ++k) {
          int32_t e = std::abs(l.edges(k));
          if (e == 0) continue;
          double lo = 0, hi = 0;
          edge_levels(d, d.edges(e), pad, lo, hi);
          // An edge goes into every band its levels touch, so any ray finds all the edges it can
          // meet in one band. Levels outside the range are clamped to the end bands, just as query
          // points are.
          for (int32_t b = band_of(bands, lo); b <= band_of(bands, hi); ++b)
            put((r - 1) * nb + b, e);
        }
      }
    }
  });
}

void domain_bound_regions(domain& d) {
  VEM_TRACE("domain_bound_regions_0");
  for (int32_t r = 1; r <= d.regions.count; ++r) {
    region& reg = d.regions(r);
    rect3d box{};
    rect3d_set(box, 1e300, 1e300, 1e300, -1e300, -1e300, -1e300);
    bool any = false;
    region_edges(d, reg, [&](const edge& e) {
      rect3d_union(box, e.box);
      any = true;
    });
    // A region without edges keeps its inverted box, which no point can lie inside, so
    // region_holds rejects it at once.
    if (any) {
      // A box 10 wide and 4 high grows by 0.01 on the left and right and by 0.004 at the bottom
      // and top.
      double wx = 0.001 * (box.xhi - box.xlo), wy = 0.001 * (box.yhi - box.ylo),
             wz = 0.001 * (box.zhi - box.zlo);
      rect3d_set(box, box.xlo - wx, box.ylo - wy, box.zlo - wz, box.xhi + wx, box.yhi + wy,
                 box.zhi + wz);
    }
    reg.box = box;
  }
}

static bool plane_edge(const edge& e) {
  return e.shape == edges_line || e.shape == edges_arc || e.shape == edges_erc ||
         e.shape == edges_eqn;
}

void domain_tag_edges(domain& d) {
  VEM_TRACE("domain_tag_edges_0");
  for (int32_t k = 1; k <= d.edges.count; ++k) {
    // Edges of other shapes are skipped here and as neighbours below, and keep the sides and flags
    // they had.
    if (!plane_edge(d.edges(k))) continue;  // no plane geometry to probe beside
    const edge& e = d.edges(k);
    // The search for the nearest edge starts from the edge's own length, so a lone edge is probed
    // at 1% of its length.
    double length = e.length, near = length;
    pointd m{}, q{}, scratch{};
    edges_move_dist(e, d.joints, 0.5 * length, m);
    for (int32_t f = 1; f <= d.edges.count; ++f) {
      if (f == k || !plane_edge(d.edges(f))) continue;
      double dist = edges_edge_distance(d.edges(f), d.joints, m, scratch, d.bound.tolerance);
      if (dist < near) near = dist;
    }
    // The short step along the edge gives both the direction and the probe distance. For a line of
    // length 2 along +x from the origin with its nearest neighbour 0.5 away, m is (1, 0) and q is
    // (1.005, 0), so the probes fall at (1, 0.005) on the left and (1, -0.005) on the right.
    edges_move_dist(e, d.joints, 0.5 * length + 0.01 * near, q);
    double dx = q.x - m.x, dy = q.y - m.y;
    uint16_t left = domain_find_region(d, pointd{m.x - dy, m.y + dx});
    uint16_t right = domain_find_region(d, pointd{m.x + dy, m.y - dx});
    edge& w = d.edges(k);
    w.left = left;
    w.right = right;
    w.external = left == 0 && right == 0 ? 1 : 0;
    // Two zeros are equal as well, so an external edge also carries the feature flag; code after
    // true internal features has to test external too.
    w.feature = left == right ? 1 : 0;
  }
}

uint8_t domain_domain_clip(pointd_list& out, const domain& d, const pointd& a, const pointd& b,
                           uint16_t r) {
  VEM_TRACE("domain_domain_clip_0");
  if (r == 0) r = 1;
  bool in_a = domain_check_region(d, r, a), in_b = domain_check_region(d, r, b);
  pointd_resize(out, 0, out.capacity);
  pointd_list& list = edges_crossing_list();
  region_edges(d, d.regions(r), [&](const edge& e) {
    int32_t n = edges_cross_edge(list, e, d.joints, a, b, 0.001);
    // The crossing list is read back after every edge, so its hits are moved to out before the
    // next edge is tried. They stand in loop order, not sorted along a-b.
    for (int32_t i = 1; i <= n; ++i) pointd_one_more(out, list(i));
  });
  // The code tells only about the ends: with 0 or 4 the segment may still cross the region's
  // edges, and out then holds those crossings.
  if (in_a && in_b) return 0;
  return in_a ? 2 : in_b ? 1 : 4;
}
