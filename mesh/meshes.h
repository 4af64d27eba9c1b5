// meshes: the mesh record of a problem (nodes, cells, the lists tying them, boundary node
// lists, periodic pairs and the point finder) and its editing operations; the consistency
// check and the grid report; cell geometry and nodal values; compression.
// Numbers of nodes and cells start at 1; 0 means none. Deleting only marks a slot dead
// until compression renumbers the tables.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/strings.h"
#include "containers/point3d.h"
#include "containers/pointd.h"
#include "containers/vector2d.h"
#include "containers/vector2l.h"
#include "containers/vectorl.h"
#include "containers/vectorll.h"
#include "containers/vectorvd.h"
#include "fem/basisfun.h"
#include "fem/elements.h"
#include "mesh/cellnode.h"
#include "mesh/finder.h"

struct domain;
struct gromesh2_state;

constexpr int32_t meshes_first_step = 4096;
// In the checked build every meshes_checked_step-th record added to a table of at most
// meshes_checked_moves records moves the table (see meshes_new_cell).
constexpr int32_t meshes_checked_moves = 2048;
constexpr int32_t meshes_checked_step = 8;

// Work lists of the tetrahedron splits and their undoing (refine3), kept with the mesh so
// that the many splits of a regrid reuse their storage: by nesting level the cells around an
// edge in walk order and their partners (depth levels in use), and the scratch of one fan
// split or undo.
struct meshes_fan_work {
  vector2l cells, other;
  int depth;
  vectorl old_cells, made, gone;
};

struct meshes {
  domain* dom;        // the domain the mesh was made from
  int32_t node_step;  // least growths of the tables, 4096 in a new problem
  int32_t cell_step;
  int32_t deleted_cells;  // cells marked deleted below the last one
  int32_t deleted_nodes;
  uint16_t window;        // where the consistency check asks its questions
  uint16_t carried16[2];  // carried over by the mesh copy
  int32_t carried32[4];
  cellnode_nodes nodes;
  cellnode_cells cells;
  vectorl extra;            // positive entries are node numbers
  vectorll periodic;        // node number -> its periodic image node
  vector2l bnodes;          // per domain edge: the mesh nodes on it, in order along it
  vector2l fnodes;          // per domain face: the mesh nodes on it
  basisfun_code basis;      // of the mesh as a whole
  basisfun_code new_basis;  // sizes the node list of every new cell
  uint8_t owns_domain;      // the domain is freed with the mesh
  uint8_t report;           // print the grid report while meshing
  uint8_t renumbered;       // set by meshes_renode3 / meshes_renode4
  uint8_t flags[4];         // the mesher's marks; the copy clears the first two
  finder find;
  // Raised by every operation here that adds, removes, renumbers or replaces nodes or
  // cells, so that records built for the mesh can tell they belong to an older one.
  uint64_t changes;
  // Work lists kept with the mesh, freed with its contents: those of the tetrahedron splits,
  // the copy of a node's cell list while mesh2_order_nodecells reorders it, and the regrid's
  // sorted order of the cell errors and its errors when no problem lends a work vector.
  meshes_fan_work fans;
  vectorl order_scratch;
  vectorl regrid_order;
  vectord regrid_errors;
  // The working record of the two-dimensional front while it meshes this mesh, made on its
  // first use and freed with the contents.
  gromesh2_state* front;
};

int meshes_register();
// Makes the current mesh and the second mesh parts of the problem: the current mesh refers
// to the problem's domain and is marked as owning it, the second mesh owns the copy it is
// given. Before every parse, after the domain is cleared, both are emptied (the second with
// its domain); the problem's domain itself is cleared and freed by the domain part. Also
// installs the finders and the mesh basis for point evaluation and the free of transfer
// meshes.
int meshes_register_part();

// A zero mesh record with both growth steps 4096; meshes_release frees its contents
// (its owned domain too when free_domain is set) and the record, and nulls the reference.
meshes* meshes_new();
void meshes_release(meshes*& mesh, uint8_t free_domain);

// ---- Records ----------------------------------------------------------------------------

// A new cell: alive, nabors 0, no split history, a node list of the new-cell basis's count.
// When the raised count reaches the capacity the table grows by half its capacity, by no
// less than the cell step. Records move when the table grows, so a reference into the
// node or cell table does not survive a call that may add a node or cell; the checked
// build moves a small table every few records added, to catch such references in tests.
int32_t meshes_new_cell(meshes& mesh);
// Room for extra more cells (nodes) without a growth: the table grows once to hold them
// when it would not.
void meshes_reserve_cells(meshes& mesh, int32_t extra);
void meshes_reserve_nodes(meshes& mesh, int32_t extra);
// The same on a bare table, growing by 500, with a node list of count entries.
int32_t meshes_new_cell(cellnode_cells& table, int32_t count);
int32_t meshes_new_node(meshes& mesh, double x, double y, uint16_t number);
int32_t meshes_new_node(meshes& mesh, double x, double y, double z, uint16_t number);
// Copies everything but the lists' storage: the split history's bytes and the first count
// node numbers.
void meshes_copy_cell(meshes_cell& target, const meshes_cell& source, int32_t count);
int32_t meshes_clone_cell(cellnode_cells& table, const meshes_cell& source, int32_t count);
// A new node with the source's coordinates, number, kind, alive mark, value and nodecells.
int32_t meshes_copy_node(meshes& mesh, int32_t node);
int32_t meshes_copy_node(meshes& mesh, const meshes_node& source);

// Nodecells: a cell appears at most once; a cell number of 0 or below is ignored; a node
// outside the table is the fatal "BAD NODECELL".
void meshes_new_nodecell(meshes& mesh, int32_t node, int32_t cell);
void meshes_new_nodecell2(meshes& mesh, int32_t node, int32_t c1, int32_t c2);
void meshes_new_nodecell3(meshes& mesh, int32_t node, int32_t c1, int32_t c2, int32_t c3);
void meshes_new_nodecell4(meshes& mesh, int32_t node, int32_t c1, int32_t c2, int32_t c3,
                          int32_t c4);
void meshes_new_nodecell6(meshes& mesh, int32_t node, int32_t c1, int32_t c2, int32_t c3,
                          int32_t c4, int32_t c5, int32_t c6);
void meshes_fix_nodecell(meshes& mesh, int32_t node, int32_t old_cell, int32_t new_cell);
void meshes_delete_nodecell(meshes& mesh, int32_t node, int32_t cell);
// A negative cell patches its periodic side: the side whose negated nabor is old becomes
// -new. No matching side is the fatal "BAD NABOR PATCH".
void meshes_fix_nabor(meshes& mesh, int32_t cell, int32_t old_nabor, int32_t new_nabor);
// Unlinks the cell from its neighbours and clears its node numbers; the nodecells of its
// nodes are the caller's.
void meshes_delete_cell(meshes& mesh, int32_t cell);
void meshes_delete_node(meshes& mesh, int32_t node);
// Loads the cell into the context: region, basis, nabors, node numbers and coordinates
// (the second coordinates in mode 2), then the Jacobian at the reference centroid.
void meshes_localize(const meshes& mesh, int32_t cell, elements_context& context, int mode);
// Target gets the source's numbers, steps, counts, bases, cells and nodes; the domain is
// copied (and owned) when copy_domain is set, else shared. Its boundary and face lists,
// extra list, periodic pairs and finder are emptied.
void meshes_mesh_copy(meshes& target, const meshes& source, uint8_t copy_domain);
// Frees the contents; with free_domain an owned domain is cleared and freed too.
void meshes_free(meshes& mesh, uint8_t free_domain);

// ---- Renumbering, boundary nodes, lookups -------------------------------------------------

void meshes_renode3(meshes& mesh, int32_t cell, int32_t p, int32_t q, int32_t r);
void meshes_renode4(meshes& mesh, int32_t cell, int32_t p, int32_t q, int32_t r, int32_t s);
// The side of a triangle running from node a to node b (side k is opposite corner k, the
// corners counter-clockwise), or 0.
uint16_t meshes_find_side(const meshes& mesh, int32_t cell, int32_t a, int32_t b);
// Puts m between the adjacent entries a and b (either order) of the edge's node list; an
// edge beyond the lists is true with nothing done. False, with a report in the debug file
// and the list as it was, when a and b are not adjacent.
uint8_t meshes_insert_bnode(meshes& mesh, uint16_t edge, int32_t a, int32_t b, int32_t m);
void meshes_insert_fnode(meshes& mesh, uint16_t face, int32_t m);
// p in the counter-clockwise triangle a b c, or no further outside a side line than
// tolerance times twice the area.
uint8_t meshes_incell(const pointd& a, const pointd& b, const pointd& c, const pointd& p,
                      double tolerance);
uint16_t meshes_common_edge(const meshes& mesh, int32_t a, int32_t b);

// ---- Geometry and nodal values ------------------------------------------------------------

void meshes_set_centroid(const meshes& mesh, meshes_cell& cell);
void meshes_set_centroid(meshes& mesh, int32_t cell);
// Signed area or volume; negative for an inverted cell, 0 for bases without a rule here.
double meshes_cell_area(const meshes& mesh, const meshes_cell& cell);
double meshes_cell_area(const meshes& mesh, int32_t cell);
// Gives the node, in every field, the value at its position in the cell loaded in context.
void meshes_nodalu(const meshes& mesh, int32_t node, vector2d& fields, elements_context& context,
                   basisfun_code basis);
// The same for fields referred to by a table (null references are not allowed).
void meshes_nodalu(const meshes& mesh, int32_t node, vectorvd& fields, elements_context& context,
                   basisfun_code basis);
// Every field's value at the point, in the cell loaded in context.
void meshes_pointu(vectord& result, const pointd& point, vector2d& fields,
                   elements_context& context, basisfun_code basis);
void meshes_pointu(vectord& result, const point3d& point, vector2d& fields,
                   elements_context& context, basisfun_code basis);

// ---- Compression and node lists -----------------------------------------------------------

void meshes_cell_compress(meshes& mesh);
// Leaves map(old number) = new number, 0 for a removed node.
void meshes_node_compress(meshes& mesh, vectorl& map);
// Moves every nodal field of the list along with its nodes.
void meshes_node_compress(meshes& mesh, vector2d& fields);
void meshes_node_compress(meshes& mesh, vectorvd& fields);
void meshes_node_compress(meshes& mesh);
// The ascending node numbers, without repeats, of the first count nodes of the node's cells.
void meshes_list_nodes(const meshes& mesh, int32_t node, vectorl& result, int32_t count);

// ---- Consistency check and grid report ----------------------------------------------------

// How the check puts a broken invariant to the user. While `asks` answers true (windows,
// no batch) each fault is asked in a yes/no box; otherwise every fault goes to the debug
// file and the check fails once, after its walk, with the first fault's message.
struct meshes_check_hooks {
  bool (*asks)();
  uint8_t (*question)(uint16_t window, const char* text, const char* title);
};
void meshes_set_check_hooks(const meshes_check_hooks& hooks);
const meshes_check_hooks& meshes_get_check_hooks();

void meshes_check_mesh(meshes& mesh, basisfun_code basis, uint8_t test_shared, uint8_t test_bdid);
void meshes_print(FILE* out, const meshes& mesh, const strings& title);
void meshes_print(FILE* out, const meshes& mesh, const char* title);
// The cell table alone.
void meshes_print(FILE* out, const meshes& mesh, const cellnode_cells& cells);
void meshes_print_node(FILE* out, const meshes& mesh, int32_t node);

// ---- Periodic node maps -------------------------------------------------------------------
// Every pairing below puts the image node exactly at its source's mapped position, so the
// two sides of a periodic boundary stay images of each other to the last bit.

// Pairs the nodes of the boundary node lists of every periodic edge pair of a fresh plane
// mesh, sets both nodes' images and links their cells by negative nabors. Earlier pairs are
// dropped first; a domain that pairs no periodic edges (an extruded one) is left so. Lists
// of different length, or an image farther than the point tolerance from its mapped node,
// are the fatal "IMAGE LIST MISMATCH".
void meshes_map_periodics(meshes& mesh);
// Links the triangle on edge a with a side starting at p to the triangle on edge b with a
// side ending at q.
void map_nabors(meshes& mesh, uint16_t a, int32_t p, uint16_t b, int32_t q);
// Pairs every node numbered above `after` that lies on a periodic joint, edge or face with
// the lowest-numbered node above `after` on the image entity strictly within the point
// tolerance of its mapped position ("Unmatched Periodic Node" when none), then links the
// cells of the pairs added. A node whose image already qualifies keeps it. Candidates are
// indexed by entity and position.
void meshes_match_periodics(meshes& mesh, int32_t after);
// The same search over every candidate, for comparison with the index.
void meshes_match_periodics_full(meshes& mesh, int32_t after);
// Links the cells around p with those around its image q across periodic sides: a boundary
// side whose corners' images are the corners of a boundary side of the other.
void match_nabors(meshes& mesh, int32_t p, int32_t q);
// Pairs two nodes made on the two sides of a periodic boundary: the one on a periodic joint,
// edge or face whose image entity holds the other is the source. False, with nothing
// changed, when neither is, or the other lies the point tolerance or more from its mapped
// position.
bool meshes_pair_periodic(meshes& mesh, int32_t a, int32_t b);
