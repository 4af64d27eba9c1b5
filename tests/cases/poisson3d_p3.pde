{ Poisson's problem in a layered box: the unit square extruded through two layers (z = 0 to
  0.5 and 0.5 to 1), -Laplace u = 3 pi^2 sin(pi x) sin(pi y) sin(pi z) with the manufactured
  solution u = sin(pi x) sin(pi y) sin(pi z) + (x + 2 y + 3 z)/6 held on every face, at
  ORDER 3 with the default error limit and regridding.
    u(1/2, 1/2, 1/2) = 1 + (0.5 + 1 + 1.5)/6 = 1.5
    the volume, INTEGRAL(1) = 1
  The error is measured against the solution's own norm: refined until the estimate is
  below the default ERRLIM (0.002), the true relative L2 error is below it too. NGRID 5
  keeps the case fast (the first grid has sides near 0.2). }
TITLE 'layered Poisson, order 3'
COORDINATES
  CARTESIAN3
SELECT
  ORDER = 3
  NGRID = 5
VARIABLES
  U
DEFINITIONS
  EXACT = SIN(PI*X)*SIN(PI*Y)*SIN(PI*Z) + (X + 2*Y + 3*Z)/6
EQUATIONS
  U: DIV(GRAD(U)) + 3*PI^2*SIN(PI*X)*SIN(PI*Y)*SIN(PI*Z) = 0
EXTRUSION
  SURFACE 'BOTTOM' Z = 0
  LAYER 'LOWER'
  SURFACE 'MIDDLE' Z = 0.5
  LAYER 'UPPER'
  SURFACE 'TOP' Z = 1
BOUNDARIES
  SURFACE 'BOTTOM' VALUE(U) = EXACT
  SURFACE 'TOP' VALUE(U) = EXACT
  REGION 1
    START(0,0) VALUE(U) = EXACT LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U, 0.5, 0.5, 0.5) AS 'centre'
    REPORT INTEGRAL(1) AS 'volume'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)/INTEGRAL(EXACT^2)) AS 'relative L2 error'
END
