{ A tangential derivative along one side, six-node triangles. u = x^2 + x y + 2 y^2 solves
  Laplace u = 6; along x = 1 the tangent (the outward normal turned a quarter to the left)
  points up, and du/dy = x + 4y = 1 + 4y there (DTANGENTIAL). The corners of that side take
  the values of the sides beside them, which hold u's own values: they fix the constant the
  derivative leaves open. Quadratic elements hold u exactly (to about 1e-6, the size the
  quantized corners move by):
    u(0.3, 0.7) = 1.28, u(1, 0.5) = 1 + 0.5 + 0.5 = 2, the integral of u = 5/4. }
TITLE 'DTANGENTIAL, P2'
SELECT
  ORDER = 2
VARIABLES
  U
DEFINITIONS
  EXACT = X^2 + X*Y + 2*Y^2
EQUATIONS
  U: DIV(GRAD(U)) - 6 = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = EXACT
    LINE TO (1,0) DTANGENTIAL(U) = 1 + 4*Y
    LINE TO (1,1) VALUE(U) = EXACT
    LINE TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U, 0.3, 0.7) AS 'u'
    REPORT VAL(U, 1, 0.5) AS 'side'
    REPORT INTEGRAL(U) AS 'integral'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)) AS 'L2 error'
END
