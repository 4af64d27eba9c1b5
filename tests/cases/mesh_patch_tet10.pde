{ The quadratic patch test on ten-node tetrahedra (ORDER 2, layered): the quadrilateral
  base (0,0), (0.7,0.1), (0.9,0.8), (0.1,0.6) extruded from z = 0 to z = 0.3.
  u = x^2 + x y + 2 y^2 + 3 z^2 solves Laplace u = 2 + 4 + 6 = 12 with its own values on
  the sides and on both surfaces. Ten-node tetrahedra hold every quadratic, so the
  solution is u itself to round-off:
    the volume is the base area 0.465 (shoelace formula) times 0.3, 0.1395;
    u(0.5, 0.4, 0.1) = 0.25 + 0.2 + 0.32 + 0.03 = 0.8.
  The linear solve stops by default at OVERSHOOT x ERRLIM of the residual, which leaves
  an algebraic error near 1e-10; OVERSHOOT = 1e-8 takes it to round-off, so that what
  the L2 error measures is the discretisation alone. }
TITLE 'quadratic patch test, ten-node tetrahedra'
COORDINATES
  CARTESIAN3
SELECT
  OVERSHOOT = 1e-8
VARIABLES
  U
DEFINITIONS
  EXACT = X^2 + X*Y + 2*Y^2 + 3*Z^2
EQUATIONS
  U: DIV(GRAD(U)) - 12 = 0
EXTRUSION Z = 0, 0.3
BOUNDARIES
  SURFACE 1 VALUE(U) = EXACT
  SURFACE 2 VALUE(U) = EXACT
  REGION 1
    START(0,0) VALUE(U) = EXACT
    LINE TO (0.7,0.1) TO (0.9,0.8) TO (0.1,0.6) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U, 0.5, 0.4, 0.1) AS 'u'
    REPORT INTEGRAL(1) - 0.1395 AS 'volume error'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)) AS 'L2 error'
END
