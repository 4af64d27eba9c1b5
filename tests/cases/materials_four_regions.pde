{ Four regions with four conductivities are four materials, so a plot of K keeps each
  region's value up to its sides. The square [0,2] x [0,2] is cut into unit squares:
  K = 1 (lower left), 2 (lower right), 3 (upper left), 6 (upper right). U = 0 at y = 0,
  U = 1 at y = 2, the sides x = 0 and x = 2 insulated. Both columns have the ratio
  K(upper) / K(lower) = 3, so U depends on y alone: the flux K dU/dy is the same in both
  halves, g1 = 3 g2 and g1 + g2 = 1, so U = 3y/4 below y = 1 and 3/4 + (y - 1)/4 above,
  with no flux across x = 1. The printed contour of K holds, at every grid point off the
  lines x = 1 and y = 1, the K of the region around it; the integral of K is
  1 + 2 + 3 + 6 = 12. }
TITLE 'four materials'
VARIABLES
  U
DEFINITIONS
  K = 1
  EXACT = IF Y < 1 THEN 3*Y/4 ELSE 3/4 + (Y - 1)/4
EQUATIONS
  U: DIV(K*GRAD(U)) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) NATURAL(U) = 0 LINE TO (1,1) TO (0,1) TO FINISH
  REGION 2
    K = 2
    START(1,0) VALUE(U) = 0 LINE TO (2,0) NATURAL(U) = 0 LINE TO (2,1) TO (1,1) TO FINISH
  REGION 3
    K = 3
    START(0,1) LINE TO (1,1) TO (1,2) VALUE(U) = 1 LINE TO (0,2) NATURAL(U) = 0 LINE TO FINISH
  REGION 4
    K = 6
    START(1,1) LINE TO (2,1) TO (2,2) VALUE(U) = 1 LINE TO (1,2) NATURAL(U) = 0 LINE TO FINISH
PLOTS
  CONTOUR(K) PRINT
  SUMMARY EXPORT
    REPORT VAL(U, 0.5, 0.5) AS 'u1'
    REPORT VAL(U, 1.5, 1.5) AS 'u2'
    REPORT INTEGRAL(K) AS 'intk'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)) AS 'err'
END
