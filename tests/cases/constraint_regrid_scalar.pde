{ A SCALAR unknown through refinement: -Laplace u = s on the unit square, u = 0 on its
  sides, with s set by INTEGRAL(U) = 1. Under a unit load the solution w has the integral
  0.0351442537428728 and the centre value w(1/2, 1/2) = 0.0736713532815138 (their series),
  so s = 1 / 0.0351442537428728 and
    s = 28.4541538, u(1/2, 1/2) = 0.0736713532815138 / 0.0351442537428728 = 2.0962560,
    the integral = 1.
  ERRLIM 1e-5 makes the run refine over several grids, s carried from each to the next. }
TITLE 'SCALAR through regrids'
SELECT
  ERRLIM = 1e-5
VARIABLES
  U
  SCALAR S
EQUATIONS
  U: DIV(GRAD(U)) + S = 0
  S: INTEGRAL(U) - 1 = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT S AS 's'
    REPORT VAL(U, 0.5, 0.5) AS 'centre'
    REPORT INTEGRAL(U) AS 'integral'
    REPORT INTEGRAL(U) - 1 AS 'constraint'
END
