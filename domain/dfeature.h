// dfeature: the mesh spacing at a point from the domain's spacing-feature block, and the
// refinements of the block while it is built: limits from nearby boundaries, thinning of
// profile samples and the equalizing of periodic edge pairs.
// The spacing grows by dfeature_grading per unit of distance from every edge and joint.
#pragma once

#include <cstdint>

#include "containers/pointd.h"
#include "domain/domain.h"

constexpr double dfeature_grading = 0.35;

int dfeature_register();

// The spacing at p: the largest spacing, lowered by every line, arc or elliptic arc that is
// neither external nor made from a base edge (its profile spacing at the foot point plus the
// grading times the distance) and by every joint of the domain's joint list (d.longs) the
// same way. Counts the query.
double dfeature_space_feature(const domain& d, const pointd& p);
// The spacing of edge e's profile at q on the edge, interpolated between the samples about
// its position; past the last sample the last spacing, an empty profile the largest spacing.
double dfeature_interp_feature(const domain& d, uint16_t e, const pointd& q);
// s lowered by every edge other than e (0: none) that is not external, whose foot point is
// reached from p through a region and whose distance can still lower s; an edge not sharing
// a joint with e also limits s to the gap factor times its distance.
double dfeature_bdry_feature(const domain& d, const pointd& p, uint16_t e, double s);
// h lowered to the distance from joint j to every edge that is neither external nor ends at j
// and whose foot point is reached from the joint through a region.
double dfeature_joint_edge_limit(const domain& d, uint16_t j, double h);
// Removes interior samples that lie between their neighbours' spacings where the neighbours
// are closer than half the smaller of those.
void dfeature_shrink_features(domain& d);
// Each sample of a periodic edge pair takes the smaller of its spacing and the other edge's
// at its mapped point.
void dfeature_mix_periodics(domain& d);
// The bucket grid of the block over the edges and listed joints; the queries use it, with
// the same results as a scan of every edge and joint.
void dfeature_build_grid(domain& d);
// Switches the spacing queries between skipping the edges and joints that cannot lower the
// spacing (by the boxes of the grid's build) and evaluating every candidate; the spacings
// are the same either way. Returns the old setting.
bool dfeature_plain_queries(bool on);
// Spacing queries made since the process began.
int64_t dfeature_queries();
