{ Every drawn plot kind in one batch run: a grid, a contour (lines and painted), a surface,
  vectors (of a vector and of two components), elevations (along a line, with its print,
  and along a named boundary path) and a summary. Laplace u = 0 on the 2 x 1 rectangle
  with u = x^2 - y^2 on its sides, so u = x^2 - y^2 (held by the default quadratic basis):
  the printed elevation along y = 1/2 from (0, 1/2) holds d^2 - 1/4 at the distance d,
  and the summary u(1, 1/2) = 3/4. The run ends normally and its plot file reads back as
  one group of the nine plots in order (plotfile_groups.py). }
TITLE 'plot kinds'
VARIABLES
  U
DEFINITIONS
  EXACT = X^2 - Y^2
EQUATIONS
  U: DIV(GRAD(U)) = 0
BOUNDARIES
  REGION 1
    START 'outer' (0,0) VALUE(U) = EXACT LINE TO (2,0) TO (2,1) TO (0,1) TO FINISH
PLOTS
  GRID(X, Y)
  CONTOUR(U)
  CONTOUR(U) PAINTED
  SURFACE(U)
  VECTOR(GRAD(U))
  VECTOR(DX(U), DY(U))
  ELEVATION(U) FROM (0,0.5) TO (2,0.5) PRINT
  ELEVATION(U) ON 'outer'
  SUMMARY EXPORT REPORT VAL(U, 1, 0.5) AS 'u'
END
