{ u = x^2 + x y, which the quadratic basis holds exactly. }
TITLE 'quadratic'
SELECT
  @estimator@
  REGRID = OFF
  ERRLIM = 1e-6
VARIABLES
  U
DEFINITIONS
  EXACT = X^2 + X*Y
EQUATIONS
  U: DIV(GRAD(U)) - 2 = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = EXACT LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  CONTOUR(U)
END
