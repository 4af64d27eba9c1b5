{ One regrid of a block of tetrahedra lowers its error: -Laplace u = f on the unit cube
  (the unit square extruded from z = 0 to 1) with the manufactured solution
  u = 64 x (1 - x) y (1 - y) z (1 - z), u = 0 on every face, at the default ORDER 2. With
  GRIDLIMIT 2 the run regrids once and logs "GRID LIMIT"; its L2 error against u is below
  0.8 times the error of the first grid alone, which the second script of the case
  (adaptive_box_once.pde, the same problem with REGRID OFF) reports. ERRLIM 5e-4 asks for
  more than the first grid gives. }
TITLE 'block, regridded once'
COORDINATES
  CARTESIAN3
SELECT
  ERRLIM = 5e-4
  GRIDLIMIT = 2
VARIABLES
  U
DEFINITIONS
  EXACT = 64*X*(1 - X)*Y*(1 - Y)*Z*(1 - Z)
  F = -(DXX(EXACT) + DYY(EXACT) + DZZ(EXACT))
EQUATIONS
  U: DIV(GRAD(U)) + F = 0
EXTRUSION
  Z = 0, 1
BOUNDARIES
  SURFACE 1 VALUE(U) = 0
  SURFACE 2 VALUE(U) = 0
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT SQRT(INTEGRAL((U - EXACT)^2)) AS 'L2 error'
END
