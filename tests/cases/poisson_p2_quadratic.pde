{ The quadratic patch test on six-node triangles: u = x^2 + x y + 2 y^2 solves
  Laplace u = 6 with its own values on the sides of the unit square. Quadratic
  elements hold u exactly, so every reported value is the closed form to round-off:
    u(0.3, 0.7) = 0.09 + 0.21 + 0.98 = 1.28
    du/dx = 2x + y = 1.3 and du/dy = x + 4y = 3.1 at (0.3, 0.7)
    the integral of u over the square = 1/3 + 1/4 + 2/3 = 5/4.
  The linear solve stops by default at OVERSHOOT x ERRLIM of the residual, which leaves
  an algebraic error near 1e-10; OVERSHOOT = 1e-8 takes it to round-off, so that what
  the L2 error measures is the discretisation alone. }
TITLE 'quadratic patch test, P2'
SELECT
  ORDER = 2
  OVERSHOOT = 1e-8
VARIABLES
  U
DEFINITIONS
  EXACT = X^2 + X*Y + 2*Y^2
EQUATIONS
  U: DIV(GRAD(U)) - 6 = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = EXACT
    LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U, 0.3, 0.7) AS 'u'
    REPORT INTEGRAL(U) AS 'integral'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)) AS 'L2 error'
END
