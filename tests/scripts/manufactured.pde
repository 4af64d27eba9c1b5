{ A manufactured solution u = sin(pi x) sin(pi y) + x y of -Laplace u = f on the unit
  square, its values held on the sides. }
TITLE 'manufactured Poisson'
SELECT
  ORDER = @order@
  NGRID = @ngrid@
  REGRID = OFF
  ERRLIM = 1e-6
VARIABLES
  U
DEFINITIONS
  EXACT = SIN(PI*X)*SIN(PI*Y) + X*Y
EQUATIONS
  U: DIV(GRAD(U)) + 2*PI^2*SIN(PI*X)*SIN(PI*Y) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = EXACT LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  CONTOUR(U)
END
