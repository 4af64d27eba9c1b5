{ A printed contour read back against the series solution: -Laplace u = 1 on the unit
  square, u = 0 on its sides, with the defaults. The series solution has
    u(1/2, 1/2) = 0.0736713532815138,
  so the printed table (over a box that spans the square, with a sample at its centre)
  holds that value at (1/2, 1/2) and 0 along the sides. Without a window the status pad
  writes its lines to standard error: its node count is the log's. }
TITLE 'unit load on the square'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + 1 = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  CONTOUR(U) PRINT
END
