// mesh3_nabors: neighbour links of a tetrahedron mesh, by shared node numbers and, for a
// mesh read from a file whose coincident nodes need not share numbers, by node position.
// Neighbour k of a cell lies across the face opposite vertex k; the faces list their
// vertices in the orders (2, 4, 3), (3, 4, 1), (4, 2, 1), (1, 2, 3).
#pragma once

#include "mesh/meshes.h"

// The vertex positions (1 .. 4) of face k (1 .. 4).
extern const int mesh3_face_vertices[4][3];

// Two live cells whose node lists (the nodes' cell lists are walked) share exactly three
// vertices become neighbours across the faces opposite their unshared vertices.
void meshpde3_resolve_nabors3(meshes& mesh);
// Every face still without a neighbour is linked to the first face, in cell order and then
// face order, of a later live cell whose three vertices lie within 0.01 times the square
// root of the face's area of its own, in either orientation. The faces are indexed by
// position, so the time grows with the cell count, not its square.
void mesh3_resolve_table_nabors3(meshes& mesh);

// Every node's cell list holds the live cells that have it among their four vertices, in
// cell order. Nodes left without a cell get their mark cleared, and then the node table is
// compressed, dead nodes squeezed out.
void meshpde3_resolve_nodecells3(meshes& mesh);
