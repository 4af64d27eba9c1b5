// dominpde: the boundary conditions of a problem's domain: every joint (and, for an extruded
// domain, every edge) gets the code of all the conditions meeting there, and the condition
// number for a variable on a joint, edge, face or boundary surface is looked up.
#pragma once

#include <cstdint>

#include "domain/domain.h"
#include "graphics/display.h"
#include "problem/pdedat.h"
#include "symbolic/formulas.h"
#include "symbolic/params.h"

int dominpde_register();

// Each joint's code becomes its own combination merged with those of its edges, then of its
// faces, in list order (a later value condition replaces an earlier one). A table with a
// count but no storage is the execution error "INVALID JOINT ENTRY" or "INVALID EDGE ENTRY".
void dominpde_joint_bcs(pde* problem);
// The same for each edge, from its own code and those of its faces.
void dominpde_edge_bcs(pde* problem);
// The condition number for the variable on the entity, 0 when its code is 0 or names no
// condition for that variable. A surface is a face of a 3D domain, else an edge.
uint16_t dominpde_find_surf_bc(const domain& d, uint16_t number, uint16_t variable,
                               const formulas& f);
uint16_t dominpde_find_face_bc(const domain& d, uint16_t number, uint16_t variable,
                               const formulas& f);
uint16_t dominpde_find_edge_bc(const domain& d, uint16_t number, uint16_t variable,
                               const formulas& f);
uint16_t dominpde_find_joint_bc(const domain& d, uint16_t number, uint16_t variable,
                                const formulas& f);

// ---- Preparing the boundary graph: splitting and merging --------------------------------
// The joint tolerance is the bounding record's; a joint counts as on an edge within that
// same distance.

// Splits edge k at joint j: the new edge (the part from k's from-joint to j, its number the
// result) enters every loop just before each entry naming k, and takes k's BC codes and
// periodic image record (the joint takes the record too when it has none). A joint already on
// another periodic boundary is the execution error "Intersecting Periodic Boundaries".
uint16_t dominpde_split_edge(domain& d, uint16_t k, uint16_t j);
// Splits every edge at the joints lying inside it and at every crossing with another edge,
// until no edge holds a joint or crosses another (checked by a full pass). A split at one of
// the edge's own end joints is never made; more than dominpde_split_passes passes is the
// fatal "SPLITTING DOES NOT END".
constexpr int32_t dominpde_split_passes = 100000;
void dominpde_split_edges(domain& d);
// Folds every line given again between the same joints (either way) into the first, and
// every arc or elliptic arc with the same joints and centre; conflicts are parse errors at
// the dropped edge.
void dominpde_merge_edges(pde* problem, domain& d);
// Folds edge |old_edge| into |new_edge| (its BC codes, spacing definition and per-layer codes),
// writes new_edge (sign kept) in every loop entry of the old edge, and deletes the old edge,
// renumbering loops and periodic lists. "Multiple BC's Declared" and "Multiple Node Spacing
// Definitions" are parse errors at the old edge's position.
void dominpde_replace_edge(pde* problem, domain& d, int16_t old_edge, int16_t new_edge);
// Removes edge |e| from every loop and from the table, renumbering the loops.
void dominpde_delete_edge(domain& d, int16_t e);
// Deletes every edge whose end joints lie within the joint tolerance of each other.
void dominpde_delete_edges(domain& d);

// ---- Periodic images --------------------------------------------------------------------

// The affine transform of each periodic image record of the problem's domain and its inverse,
// from the mapping's values at the origin and the unit points. The mapping may use
// coordinates and constants only ("Periodic mapping may depend on coordinates and constants
// only"); a singular one is "Singular Transformation", both at the mapping.
void dominpde_get_transforms(pde* problem, int32_t dimension);
// The joint at the image of joint j under record p, 0 when none lies within the tolerance.
uint16_t periodic_joint(const domain& d, uint16_t j, uint16_t p);
// Pairs every listed edge and its end joints with their images; errors are parse errors at
// the mapping.
void dominpde_periodic_edges(pde* problem, domain& d);
// Maps p by a 4 x 4 row-major transform.
pointd dominpde_map(const double m[16], const pointd& p);

// ---- Materials --------------------------------------------------------------------------

// Numbers the materials from 1: a non-feature region whose parameter definitions all equal
// those of an earlier non-feature region takes its material, else a new one. Feature regions
// get none (their map entries stay). The map is d.shorts, the count d.plotcount.
void dominpde_sort_materials(domain& d, const params& list);

// ---- Spacing asked for by the script ----------------------------------------------------

// The spacing the script asks for at p: the edge's definition (when edge is not 0), then the
// region's, or the domain's when the region has none; 1e300 when nothing is asked. A
// density counts only where positive; a spacing value of 0 or less is ignored with the
// warning "Spacing must be positive" at its expression.
double dominpde_user_feature(pde* problem, const pointd& p, uint16_t region, uint16_t edge);
// Whether spacing expression k has been reported as not positive since the features were
// last built (each is reported once).
bool dominpde_spacing_warned(uint16_t k);
// The spacing the curvature of the layer surfaces allows at p; 1e300 with at most one
// surface.
double dominpde_threed_feature(pde* problem, const domain& d, const pointd& p);

// ---- Building the spacing features ------------------------------------------------------

// Rebuilds the domain's feature block: joint spacings, edge profiles, boundary limits and
// thinning. The largest spacing is the domain's size over grid_count.
void dominpde_build_features(pde* problem, domain& d, int32_t grid_count, display& pad);
// Whether the build visits the edges through the bucket grid and the region bands (on by
// default) or scans every edge; the block is the same either way. Returns the old setting.
bool dominpde_index_features(bool on);
// Samples each edge's profile (external edges get none).
void resolve_features(pde* problem, domain& d, display& pad, int flag);
// Samples of an edge are at most this many.
constexpr int32_t dominpde_max_samples = 10000;
