{ Laplace u = 0 on the unit square with u = 0 on its sides, held by the constraint that the
  integral of u is 1: the multiplier's term acts as a uniform load, so u is the solution of
  the unit load divided by its integral 0.0351442537428728 and the multiplier is
  1 / 0.0351442537428728 = 28.454153766... in size. }
TITLE 'constrained field on the square'
SELECT
  ORDER = @order@
  NGRID = @ngrid@
  REGRID = OFF
  ERRLIM = 1e-5
VARIABLES
  U
EQUATIONS
  U: @sign@DIV(GRAD(U)) = 0
CONSTRAINTS
  INTEGRAL(U) = 1
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  CONTOUR(U)
END
