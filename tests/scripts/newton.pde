{ Newton on -div((1 + u^2) grad u) = f with the manufactured solution
  u = sin(pi x) sin(pi y) + x y, from the initial values given. }
TITLE 'Newton'
SELECT
  REGRID = OFF
  ERRLIM = 1e-6
  @select@
VARIABLES
  U
DEFINITIONS
  EXACT = SIN(PI*X)*SIN(PI*Y) + X*Y
  F = -(DXX(EXACT) + DYY(EXACT))*(1 + EXACT^2) - 2*EXACT*(DX(EXACT)^2 + DY(EXACT)^2)
INITIAL VALUES
  U = @start@
EQUATIONS
  U: DIV((1 + U^2)*GRAD(U)) + F = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = EXACT LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
END
