{ The Dirichlet eigenvalues of -Laplace on the unit square: pi^2 (i^2 + j^2), the first
  four 2, 5, 5 and 8 times pi^2. }
TITLE 'eigenvalues of the square'
SELECT
  MODES = 4
  ORDER = @order@
  NGRID = @ngrid@
  REGRID = OFF
  @select@
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + LAMBDA*U = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  CONTOUR(U)
END
