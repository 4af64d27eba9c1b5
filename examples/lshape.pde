{ Adaptive refinement into a re-entrant corner. The L-shaped plate [-1,1] x [-1,1]
  without its lower right quarter carries a potential that is zero on the two sides
  meeting at the inner corner (0,0):
    U = R^(2/3) SIN(2/3 THETA),  0 <= THETA <= 3 PI/2 measured from the positive X axis,
  which is harmonic; its gradient grows without bound towards the corner, as it does at
  every re-entrant corner of a conductor. The outer sides are held at its values. The
  error limit is staged: each stage refines the mesh further, the cells crowding into the
  corner where the error lives, until that stage's limit holds. The grid, the contour and
  the summary are drawn at the end of each stage; the summary compares the solution with
  the exact one. }
TITLE 'Adaptive refinement into a re-entrant corner'
VARIABLES
  U
DEFINITIONS
  ERRLIM = STAGED(1e-3, 1e-4, 1e-5)   ! the error limit of each stage
  R = SQRT(X^2 + Y^2)
  PHI = ATAN2(X + Y, X - Y)           ! THETA + PI/4: its cut lies in the missing quarter
  EXACT = R^(2/3)*SIN(2/3*(PHI - PI/4))
EQUATIONS
  U: DIV(GRAD(U)) = 0
BOUNDARIES
  REGION 1 'PLATE'
    START(0,0) VALUE(U) = EXACT
    LINE TO (0,-1) TO (-1,-1) TO (-1,1) TO (1,1) TO (1,0) TO FINISH
PLOTS
  GRID(X, Y)
  CONTOUR(U)
  SUMMARY EXPORT
    REPORT STAGE AS 'stage'
    REPORT ERRLIM AS 'limit'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)/INTEGRAL(EXACT^2)) AS 'relative L2 error'
END
