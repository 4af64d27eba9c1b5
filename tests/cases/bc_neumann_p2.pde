{ A normal derivative on one side, six-node triangles. u = x^2 + x y + 2 y^2 solves
  Laplace u = 6; on the side x = 1 its outward normal derivative is du/dx = 2x + y = 2 + y,
  given by NEUMANN, and the other three sides hold u's own values. Quadratic elements hold u
  exactly, so every reported value is the closed form to round-off (about 1e-6 here, the
  size the quantized corners move by):
    u(0.3, 0.7) = 0.09 + 0.21 + 0.98 = 1.28
    the integral of u over the square = 1/3 + 1/4 + 2/3 = 5/4
    du/dx = 2x + y at (0.999, 0.5), by the side: 2.498 }
TITLE 'NEUMANN, P2'
SELECT
  ORDER = 2
VARIABLES
  U
DEFINITIONS
  EXACT = X^2 + X*Y + 2*Y^2
  DUDX = DX(U)
EQUATIONS
  U: DIV(GRAD(U)) - 6 = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = EXACT
    LINE TO (1,0) NEUMANN(U) = 2 + Y
    LINE TO (1,1) VALUE(U) = EXACT
    LINE TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U, 0.3, 0.7) AS 'u'
    REPORT INTEGRAL(U) AS 'integral'
    REPORT VAL(DUDX, 0.999, 0.5) AS 'dudx'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)) AS 'L2 error'
END
