{ The quadratic patch test on six-node triangles (ORDER 2) over a quadrilateral whose
  corners are no binary fractions: u = x^2 + x y + 2 y^2 solves Laplace u = 6 with its own
  values on the sides. The basis holds every quadratic, so the solution is u itself to
  round-off, and the domain is the quadrilateral as drawn:
    its area, by the shoelace formula over (0,0), (0.7,0.1), (0.9,0.8), (0.1,0.6), is
      (0.7*0.8 - 0.9*0.1 + 0.9*0.6 - 0.1*0.8) / 2 = 0.465,
    u(0.5, 0.4) = 0.25 + 0.2 + 0.32 = 0.77.
  The linear solve stops by default at OVERSHOOT x ERRLIM of the residual, which leaves
  an algebraic error near 1e-10; OVERSHOOT = 1e-8 takes it to round-off, so that what
  the L2 error measures is the discretisation alone. }
TITLE 'quadratic patch test, six-node triangles'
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
    LINE TO (0.7,0.1) TO (0.9,0.8) TO (0.1,0.6) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U, 0.5, 0.4) AS 'u'
    REPORT INTEGRAL(1) - 0.465 AS 'area error'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)) AS 'L2 error'
END
