{ Eigenvalues with natural sides: -Laplace u = lambda u on the 2 x 1 rectangle, u = 0 on
  x = 0 and x = 2, no flux through y = 0 and y = 1. The modes are
  sin(m pi x / 2) cos(n pi y) with lambda = pi^2 (m^2/4 + n^2): the first three are
  pi^2/4 (m = 1), pi^2 (m = 2) and 5 pi^2/4 (m = 1, n = 1). MODES 3 at ORDER 1 (upper
  bounds), refined to the default error limit: each from above within 0.1 per cent. }
TITLE 'eigenvalues with natural sides'
SELECT
  MODES = 3
  ORDER = 1
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + LAMBDA*U = 0
BOUNDARIES
  REGION 1
    START(0,0) NATURAL(U) = 0 LINE TO (2,0)
    VALUE(U) = 0 LINE TO (2,1)
    NATURAL(U) = 0 LINE TO (0,1)
    VALUE(U) = 0 LINE TO FINISH
END
