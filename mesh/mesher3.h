// mesher3: the three-dimensional mesh of a layered problem: the extrusion surfaces
// prepared before meshing, and the tetrahedron mesh built from the base triangle mesh.
#pragma once

#include <cstdint>

struct pde;

// Each surface expression with the parameters put in, simplified and classified (its flag
// set when it is of class 1), with its gradient and the divergence of that gradient.
void mesher3_treat_sheets(pde* problem);
// Keeps the base triangle mesh in the problem's second mesh record and builds the
// tetrahedron mesh in the working one: extrusion, face ids, relaxation, the nodes of the
// ten- and twenty-node bases and the periodic images. Returns the next state, 6.
uint8_t mesher3_grid3d(pde* problem);
int mesher3_register();
