// dominpde: the boundary conditions of a problem's domain: every joint (and, for an extruded
// domain, every edge) gets the code of all the conditions meeting there, and the condition
// number for a variable on a joint, edge, face or boundary surface is looked up.
#pragma once

#include <cstdint>

#include "domain/domain.h"
#include "problem/pdedat.h"
#include "symbolic/formulas.h"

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
