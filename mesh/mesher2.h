// mesher2: the two-dimensional mesh pipeline of a problem: the domain prepared in order,
// fillets and bevels carried out at marked corners, the boundary nodes and the advancing
// front, the check and the relaxation, midside nodes or boundary ids, periodic images and
// the drawing of the result.
#pragma once
#include <cstdint>
#include <vector>

#include "base/textin.h"
#include "mesh/meshes.h"

struct pde;

int mesher2_register();

// Turns a finished three-node triangle mesh into six-node (basis tri6) or nine-node (tri9)
// triangles: every side gets its nodes once, shared by both cells; nodes on a domain edge
// become edge nodes in their place along the edge's node list and, with the mesh's curved
// switch (meshes::flags[mesh2_curved_take_basis]) on, lie on a curved edge. Any other
// basis is the execution error "ILLEGAL ORDER". Every cell takes the new basis, its node
// list grown to the basis's node count.
void mesher2_midsides(pde* problem, meshes& mesh, basisfun_code basis);

// Carries out the FILLET and BEVEL marks on the problem's domain: the corner joint moves
// back along the arriving edge, a new joint splits the leaving edge, and the piece between
// becomes an arc of the corner size as radius, or a straight cut of that length. Faults are
// parse errors at the joint.
void filletize(pde* problem);

// The history points of a problem's plots, each with the position of its plot's first
// expression. The plots fill the source in; without one there are none.
struct mesher2_history_point {
  double x, y, z;
  textloc where;
};
using mesher2_history_source = void (*)(pde* problem, std::vector<mesher2_history_point>& out);
void mesher2_set_history_source(mesher2_history_source source);
mesher2_history_source mesher2_get_history_source();

// Refuses, as a parse error at the plot's first expression, a history point that lies in
// no region and farther than 0.01 of the larger extent of the domain's box from every
// edge.
void check_history_points(pde* problem);

// What the pipeline draws and how it waits for the user while it shows the domain. The
// drawing belongs to the plots and the windows, which fill these in; a null member does
// nothing, so a headless run draws nothing.
struct mesher2_view_hooks {
  void (*show_domain)(pde* problem);  // frame and domain in the plot view
  void (*show_review)(pde* problem);  // each region's edges in the domain window
  void (*show_mesh)(pde* problem, meshes& mesh, int final);  // 0 grid check, 1 final
  void (*wait_key)();
  void (*set_menu)(pde* problem, const char* menu);  // of the domain or problem window
  void (*fixcolors)(pde* problem);
  // One wait for a window message, while the domain is under review.
  void (*pump)();
};
void mesher2_set_view_hooks(const mesher2_view_hooks& hooks);
const mesher2_view_hooks& mesher2_get_view_hooks();
// The finished mesh through the hooks: the colours fixed, then the mesh drawn.
void mesher2_show_final(pde* problem, meshes& mesh);

// Whether the domain is shown for review before meshing, and the answer: the domain
// menu's Run clears `request` and sets `run`, its Edit clears both.
struct mesher2_review_state {
  uint8_t request;
  uint8_t run;
};
extern mesher2_review_state mesher2_review;

// Meshes the problem's prepared domain into its current mesh and returns its next state:
// 6 meshed, 4 when Edit was chosen during the review, the state held when a stop was
// requested. midside_request asks for the midside nodes of the problem's basis; the
// feature argument is the grid count of the spacing features.
uint8_t mesher2_freshmesh(pde* problem, uint8_t midside_request, uint16_t feature_argument);
