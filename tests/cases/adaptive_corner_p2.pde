{ Adaptive refinement to an ERRLIM of 3e-4 at a corner singularity, ORDER 2: the L-shaped
  domain with its re-entrant corner at the origin, Laplace u = 0 with the boundary values
  of u = r^(2/3) sin(2 theta / 3) (ATAN2 gives angles in [0, 2 pi), so theta runs from 0
  on the positive x axis to 3 pi / 2 on the negative y axis), which is the solution. Its
  gradient is infinite at the corner, so the regrid loop must refine there: it ends
  within the default grid limit with the estimate (RMS ERR) at or below ERRLIM, the true
  L2 error below ERRLIM times the solution's size (u is at most 2^(1/3) = 1.26 on this
  domain; the L2 error is held to 5e-4), and the smallest cells at the corner, a hundred
  times smaller than the largest (transfer_cells.py reads the transfer file's mesh).
  ERRLIM is 3e-4, below the default, so that the refinement reaches that ratio. }
TITLE 'corner singularity, order 2'
SELECT
  ORDER = 2
  ERRLIM = 3e-4
VARIABLES
  U
DEFINITIONS
  R = SQRT(X^2 + Y^2)
  EXACT = R^(2/3)*SIN(2*ATAN2(Y, X)/3)
EQUATIONS
  U: DIV(GRAD(U)) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = EXACT LINE TO (1,0) TO (1,1) TO (-1,1) TO (-1,-1) TO (0,-1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT SQRT(INTEGRAL((U - EXACT)^2)) AS 'L2 error'
    REPORT VAL(U, -0.5, 0.5) AS 'u'
  TRANSFER(U) FILE "adaptive_corner_p2.xfr"
END
