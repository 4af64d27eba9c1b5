{ Adaptive refinement toward a re-entrant corner under a load: -Laplace u = 1 on the
  L-shaped domain with its re-entrant corner at (1, 1), u = 0 on the boundary, at ORDER 1.
  The gradient of u is unbounded at that corner (the solution behaves as r^(2/3) there),
  so the regrid loop puts its smallest cells at (1, 1), a hundred times smaller than the
  largest, and ends with the estimate at or below ERRLIM. The largest value of u lies
  between the values for the unit square (0.0737, inside the L) and for the 2 x 2 square
  (0.2947, around it). }
TITLE 'L-shape under load'
SELECT
  ORDER = 1
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + 1 = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (2,0) TO (2,1) TO (1,1) TO (1,2) TO (0,2) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT GLOBALMAX(U) AS 'max'
  TRANSFER(U) FILE "adaptive_load.xfr"
END
