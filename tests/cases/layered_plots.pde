{ Plots of a layered block: the 2 x 1 rectangle extruded through two layers (z = 0 to 0.4
  and 0.4 to 1), Laplace u = 0 with u = x + 2 y + 3 z on the whole boundary, so
  u = x + 2 y + 3 z everywhere (linear: exact up to the solver's tolerance).
  - the printed contour on z = 0.5 holds x + 2 y + 1.5 on its grid;
  - the printed elevation along y = z = 0.5 holds 2.5 + d at the distance d from (0, 0.5,
    0.5), d running from 0 to 2 (the ends found to the single-precision local
    coordinates of the point finder);
  - the netCDF export is a 51 x 51 x 51 grid over the block holding the field;
  - the plot file reads back with one group of the three plots (plotfile_groups.py), the
    node and cell counts of the mesh in its header (plotfile_counts.py). }
TITLE 'block'
COORDINATES CARTESIAN3
VARIABLES U
EQUATIONS
  U: DIV(GRAD(U)) = 0
EXTRUSION
  SURFACE 'BOTTOM' Z = 0
  LAYER 'LOWER'
  SURFACE 'MIDDLE' Z = 0.4
  LAYER 'UPPER'
  SURFACE 'TOP' Z = 1
BOUNDARIES
  SURFACE 1 VALUE(U) = X + 2*Y + 3*Z
  SURFACE 3 VALUE(U) = X + 2*Y + 3*Z
  REGION 1
    START(0,0) VALUE(U) = X + 2*Y + 3*Z LINE TO (2,0) TO (2,1) TO (0,1) TO FINISH
PLOTS
  CONTOUR(U) ON Z = 0.5 PRINT
  SURFACE(U) ON Z = 0.5
  ELEVATION(U) FROM (0,0.5,0.5) TO (2,0.5,0.5) PRINT
  CDF(U)
END
