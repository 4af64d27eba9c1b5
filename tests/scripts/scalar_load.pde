{ -Laplace u = s on the unit square with u = 0 on its sides, where the SCALAR s is set by
  the integral of u being 1: s = 1 / 0.0351442537428728, the series value of the integral
  of the solution under a unit load. }
TITLE 'scalar load on the square'
SELECT
  ORDER = @order@
  NGRID = @ngrid@
  REGRID = OFF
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
  CONTOUR(U)
END
