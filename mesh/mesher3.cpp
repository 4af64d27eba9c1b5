// mesher3: the driver of the layered mesh.
#include "mesh/mesher3.h"

#include "domain/domain.h"
#include "domain/dominpde.h"
#include "mesh/extrude3.h"
#include "mesh/mesh3.h"
#include "mesh/mesher2.h"
#include "mesh/meshes.h"
#include "problem/pdedat.h"
#include "runtime/vem.h"
#include "symbolic/formulas.h"
#include "symbolic/symdat.h"
#include "symbolic/treeclas.h"
#include "symbolic/treedif.h"
#include "symbolic/treemods.h"
#include "symbolic/treesimp.h"

// Prepares the surfaces of a layered domain and turns the base triangle mesh into tetrahedra.
// mesher3_treat_sheets works on problem->dom alone, replacing each surface tree and rebuilding the
// lists derived from it, with entry i belonging to surface i. mesher3_grid3d first saves the plane
// mesh in mesh2, then lets the extrusion grow the working mesh, and finally raises both to the
// requested order.
void mesher3_treat_sheets(pde* problem) {
  VEM_TRACE("mesher3_treat_sheets_0");
  domain& d = *problem->dom;
  const int32_t n = d.surfaces.length;
  trees_free(d.gradients, true);
  trees_free(d.divergences, true);
  vectorb_resize(d.flat, n, n);
  for (int32_t i = 1; i <= n; ++i) {
    trees* t = treemods_copy_params(problem, d.surfaces[i], 0);
    uint8_t changed = 0;
    t = treesimp_simplify(t, 0, &changed);
    treeclas_classify_rhs(problem, t, 0);
    d.surfaces[i] = t;
    d.flat(i) = static_cast<int>(t->rhs_class) == 1 ? 1 : 0;
    trees* g = treedif_gradient2(t);
    trees_one_more(d.gradients, g);
    trees_one_more(d.divergences, treedif_div2v(g));
  }
}

uint8_t mesher3_grid3d(pde* problem) {
  VEM_TRACE("mesher3_grid3d_0");
  meshes& mesh = *problem->mesh;
  domain& d = *problem->dom;
  // The base mesh keeps a plane copy of the domain, which the extrusion then grows.
  meshes_mesh_copy(*problem->mesh2, mesh, 1);
  domain& plane = *problem->mesh2->dom;
  // The copied domain still carries the flags of the layered one; the base has to count as plane.
  plane.dim1 = plane.dim3 = 0;
  plane.dim2 = 1;
  // Points into the domain owned by mesh2, so it is valid only until mesh2 is freed or copied
  // over.
  d.base = &plane;
  const basisfun_code basis = static_cast<basisfun_code>(problem->basis);
  extrude3_tables tables;
  if (d.extrusion != 0) {
    extrude3_extrude(problem, tables);
    if (problem->sym != nullptr && problem->sym->defs != nullptr) {
      // The conditions of the new faces reach their edges, and those of both their joints.
      dominpde_edge_bcs(problem);
      dominpde_joint_bcs(problem);
      dominpde_sort_materials(d, problem->sym->defs->parameters);
    }
    // Done after the materials are sorted, because cells take their mt from that list.
    for (int32_t c = 1; c <= mesh.cells.count; ++c) {
      meshes_cell& r = mesh.cells(c);
      if (r.region >= 1 && r.region <= d.shorts.length) r.mt = d.shorts(r.region);
    }
  }
  mesh.basis = basis;
  for (int32_t c = 1; c <= mesh.cells.count; ++c) mesh3_fix_bdid3(mesh, c);
  // Relaxation works on four-node cells; the higher nodes are not made yet, and mesh.basis decides
  // how many slots are read.
  mesh.basis = basisfun_code::tet4;
  mesh3_relax_mesh3(mesh);
  if (basis == basisfun_code::tet10 || basis == basisfun_code::tet20) {
    // The base gets the matching order, tri6 for tet10 and tri9 for tet20, before the tetrahedra
    // get theirs.
    mesher2_midsides(problem, *problem->mesh2,
                     basis == basisfun_code::tet10 ? basisfun_code::tri6 : basisfun_code::tri9);
    meshpde3_midsides3(problem, mesh, basis);
  }
  meshes_match_periodics(mesh, 0);
  mesher2_show_final(problem, mesh);
  return 6;
}

int mesher3_register() {
  VEM_TRACE("mesher3");
  return 0;
}
