{ Reading an export back: Laplace u = 0 on the 2 x 1 rectangle with u = x^2 - y^2 + x y on
  its sides, so u = x^2 - y^2 + x y everywhere, held by the default quadratic basis (to
  the round-off of the mesh's coordinates); here written as
  a TABLE export and a printed CONTOUR: both tables (X and Y axes over the domain's
  box, then the values) hold the closed form at every grid point. }
TITLE 'export table'
VARIABLES
  U
DEFINITIONS
  EXACT = X^2 - Y^2 + X*Y
EQUATIONS
  U: DIV(GRAD(U)) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = EXACT LINE TO (2,0) TO (2,1) TO (0,1) TO FINISH
PLOTS
  TABLE(U)
  CONTOUR(U) PRINT
END
