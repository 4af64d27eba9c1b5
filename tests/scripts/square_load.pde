{ -Laplace u = 1 on the unit square with u = 0 on its sides: u(1/2, 1/2) and the integral
  of u have series values. }
TITLE 'unit load on the square'
SELECT
  ORDER = @order@
  NGRID = @ngrid@
  REGRID = OFF
  ERRLIM = 1e-5
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + 1 = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  CONTOUR(U)
END
