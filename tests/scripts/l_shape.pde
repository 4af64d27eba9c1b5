{ -Laplace u = 1 on an L-shaped domain with its re-entrant corner at (1, 1). }
TITLE 'L-shape'
SELECT
  @estimator@
  REGRID = OFF
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + 1 = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (2,0) TO (2,1) TO (1,1) TO (1,2) TO (0,2) TO FINISH
PLOTS
  CONTOUR(U)
END
