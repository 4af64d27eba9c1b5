// features: the spacing-feature block of a domain, filled by the domain preparation before
// a mesh grows and read by the spacing at a point.
#pragma once

#include <cstdint>

#include "containers/pointd.h"
#include "containers/vectord.h"
#include "containers/vectorl.h"

// The spacing wanted along one edge: samples at ascending positions from its from-joint.
struct features_profile {
  uint16_t edge;
  pointd_list points;
  vectord spacings;
  vectord positions;
};

// A uniform grid of buckets over the domain's box: the edges whose boxes meet a bucket and
// the listed joints inside it, so that a query visits only the buckets it can still gain
// from. Built with the block; empty until then.
struct features_grid {
  double x0, y0, cell;
  int32_t nx, ny;
  vectorl first;   // per bucket (nx * ny + 1 entries): start of its items in `items`
  vectorl items;   // +edge or -joint-list-position
  vectorl stamp;   // per edge, and per listed joint after the edges: the last query
  vectorl others;  // the edges kept out of the buckets, in order
  // Per spacing edge k, entries 4k - 3 .. 4k (xlo, ylo, xhi, yhi): a box holding every foot
  // point its distance can give, widened for rounding, so that the distance to the box is
  // a lower bound of the edge's distance. Any other length: no bound is known.
  vectord feet;
  // Cells of side far_cell from (far_x0, far_y0), far_nx by far_ny of them: 1 where every
  // point of the cell lies beyond reach of every edge and listed joint at the largest
  // spacing far_largest (the first far_joints of the list), so that the spacing there is
  // the largest; 0 elsewhere. far_nx 0: no cells.
  double far_x0, far_y0, far_cell, far_largest;
  int32_t far_nx, far_ny, far_joints;
  vectorl far;
  int32_t query;
};

// Horizontal bands over the y extent of the region loops: per region and band, the loop edges
// whose reach in y meets the band (once per loop entry, in loop order), so that a region test
// visits only the edges its ray can cross or whose joints can lie on it. Empty: no bands.
struct features_bands {
  double y0, height;
  int32_t nb, nregions;
  vectorl first;  // per region and band, (r - 1) * nb + b + 1, and one more: start in `items`
  vectorl items;  // edge numbers
};

// Fills a bucket index of nb buckets: items(first(b + 1) + 1 .. first(b + 2)) are the items
// of bucket b (0-based), in the order placed. each(put) must call put(bucket, item) for every
// placement, the same ones each time: it runs twice, to count and then to place.
template <class Each>
void features_fill_buckets(vectorl& first, vectorl& items, int32_t nb, Each each) {
  vectorl_resize(first, nb + 1, nb + 1);
  for (int32_t i = 1; i <= nb + 1; ++i) first(i) = 0;
  each([&](int32_t b, int32_t) { ++first(b + 2); });
  // first(b + 1) becomes the count before bucket b, the place one below its first item.
  for (int32_t b = 2; b <= nb + 1; ++b) first(b) += first(b - 1);
  vectorl_resize(items, first(nb + 1), first(nb + 1));
  each([&](int32_t b, int32_t item) { items(++first(b + 1)) = item; });
  for (int32_t b = nb + 1; b >= 2; --b) first(b) = first(b - 1);
  first(1) = 0;
}

struct features {
  uint16_t nedges, njoints;
  double angle;     // the curve-angle setting, degrees
  double smallest;  // the least joint spacing or curvature limit met
  double largest;   // the spacing where no feature is near
  double gap;       // the gap factor of the boundary limits
  // The front's closing search keeps only nodes whose squared distance from a leg's middle,
  // over the product of the two spacings, stays below the square of this bound: beyond it
  // no closing test at any growing factor can pass.
  double search = 6.0;
  vectord joints;              // spacing per joint
  features_profile* profiles;  // one per edge, profiles[k - 1] for edge k
  int32_t nprofiles;
  features_grid grid;
  features_bands bands;
};

int features_register();

features* features_new();
// Frees the block and its storage; null is accepted and stored back.
void features_free(features*& block);
// Sizes the profile array to n empty profiles (the old ones freed).
void features_make_profiles(features& block, int32_t n);
inline features_profile& features_profile_of(features& block, int32_t edge) {
  return block.profiles[edge - 1];
}
inline const features_profile& features_profile_of(const features& block, int32_t edge) {
  return block.profiles[edge - 1];
}
