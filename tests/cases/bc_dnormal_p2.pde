{ Normal derivatives on two sides meeting at a corner, six-node triangles. u = x^2 + x y +
  2 y^2 solves Laplace u = 6; its outward normal derivative is du/dx = 2 + y on x = 1 and
  du/dy = x + 4 on y = 1 (DNORMAL on both, the corner (1, 1) between them), u's own values
  on the two other sides. Quadratic elements hold u exactly (to about 1e-6, the size the
  quantized corners move by):
    u(0.3, 0.7) = 1.28, u(1, 1) = 4, the integral of u over the square = 5/4. }
TITLE 'DNORMAL, P2'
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
    LINE TO (1,0) DNORMAL(U) = 2 + Y
    LINE TO (1,1) DNORMAL(U) = X + 4
    LINE TO (0,1) VALUE(U) = EXACT
    LINE TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U, 0.3, 0.7) AS 'u'
    REPORT VAL(U, 1, 1) AS 'corner'
    REPORT INTEGRAL(U) AS 'integral'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)) AS 'L2 error'
END
