{ Exports of a three-layer box. The unit square is extruded through z = 0, 0.4, 0.7, 1
  and U = x + 2y + 3z is given on the whole boundary; a linear field solves Laplace's
  equation and the elements hold it exactly, so U = x + 2y + 3z everywhere. The TECPLOT,
  TRANSFER and netCDF exports must cover every cell and node of all three layers with
  that field: the cells of a layer fill its volume (0.4, 0.3, 0.3), every node value and
  every grid value is x + 2y + 3z (export3d_layers_check.py), and the TRANSFER file,
  read back by export3d_layers_read.pde, gives the same field there. The netCDF grid is
  21 points a side instead of the default 51, which only keeps the sampling short. }
TITLE 'three-layer box'
COORDINATES CARTESIAN3
SELECT
  CDFGRID = 21
VARIABLES
  U
DEFINITIONS
  EXACT = X + 2*Y + 3*Z
EQUATIONS
  U: DIV(GRAD(U)) = 0
EXTRUSION
  SURFACE 'BOTTOM' Z = 0
  LAYER 'ONE'
  SURFACE 'FIRST' Z = 0.4
  LAYER 'TWO'
  SURFACE 'SECOND' Z = 0.7
  LAYER 'THREE'
  SURFACE 'TOP' Z = 1
BOUNDARIES
  SURFACE 'BOTTOM' VALUE(U) = EXACT
  SURFACE 'TOP' VALUE(U) = EXACT
  REGION 1
    START(0,0) VALUE(U) = EXACT LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  TECPLOT(U)
  TRANSFER(U) FILE "box.xfr"
  CDF(U) FILE "box.cdf"
  SUMMARY EXPORT
    REPORT SQRT(INTEGRAL((U - EXACT)^2)) AS 'err'
END
