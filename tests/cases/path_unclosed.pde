{ A region's boundary path that never comes back to its start: three sides of the square
  and no FINISH. It bounds nothing, so the script is refused at the path's START (line 11,
  column 5) and the run ends with status 1 instead of meshing an empty domain. }
TITLE 'an open path'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + 4 = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1)
PLOTS
  CONTOUR(U)
END
