// fitting: the derived quantities of a problem computed on the current mesh: fitted fields
// (FIT), saved nodal values (SAVE), global extrema, volume and boundary integrals and point
// values. Results are computed on demand and kept until invalidated by level.
#pragma once

#include <cstdint>

#include "containers/vector2d.h"
#include "containers/vectorn.h"
#include "fem/elements.h"
#include "problem/pdedat.h"

struct domain;
struct trees;

// Brings every fit of the list up to date, the fits each depends on first, evaluating with
// the given nodal values (values(k)(node) for variable k) at the given time. A fit that
// depends on itself through other fits is the execution error "Circular dependency of fit N
// at line L" naming the fit that closes the cycle.
void fitting_validate_fits(pde* problem, const vectorn& list, const vector2d& values, double time);
// Clears the valid flag of every fit whose level is at least level.
void fitting_invalidate_fits(pde* problem, uint8_t level);
// Appends to the list, transitively, every fit a listed fit depends on.
void fitting_fit_closure(pde* problem, vectorn& list);
// The region of a volume integral (its name looked up when it has one, 0 for all regions or
// a layer) and the boundary path of a boundary integral (0 for a surface or the whole boundary of a
// layered domain, whose side walls, surfaces and boundary faces the integral runs over); a
// name of the other kind or of nothing, a layer name for a boundary, and a number beyond the
// regions or paths are script errors at the fit's position.
uint16_t fitting_check_fit_region(pde* problem, const domain* d, int32_t fit);
uint16_t fitting_check_fit_path(pde* problem, const domain* d, int32_t fit);
// Whether the cells of region `region` of the domain (a layer region in a layered domain)
// lie in the volume integral's selection: a region as the script numbers it is its column
// through every layer, a layer name that layer of every region. Checked as above.
bool fitting_fit_takes_region(pde* problem, const domain* d, int32_t fit, uint16_t region);
// The fit's prepared tree for the region (the expression as written for a region without
// one), and for the region of the cell loaded in the context. Every evaluation of a fit in
// a cell reads it here.
const trees* fitting_region_tree(pde* problem, int32_t fit, int32_t region);
const trees* fitting_cell_tree(pde* problem, int32_t fit, const elements_context& cell);
// Sets the fit number of the fitted-function leaves and the basis code of the basis leaves
// of the eight fit trees.
void fitting_patch_fitrees(uint8_t basis, int32_t fit);

int fitting_register();
