{ Adaptive refinement of a box ends at its error limit: the sine mode of the unit cube
  (the unit square extruded from z = 0 to 1), -Laplace u = 3 pi^2 u with
    u = sin(pi x) sin(pi y) sin(pi z), u = 0 on every face,
  at ORDER 2 with ERRLIM 1e-3. The run refines until its estimate is below ERRLIM; the
  true error, against the closed form in the solution's own norm, must then be below
  ERRLIM too, as it is in the plane (estimate_ratio checks the two against each other).
  NGRID 5 starts from sides near 0.2. }
TITLE 'sine mode of the cube, refined'
COORDINATES
  CARTESIAN3
SELECT
  ORDER = 2
  NGRID = 5
  ERRLIM = 1e-3
VARIABLES
  U
DEFINITIONS
  EXACT = SIN(PI*X)*SIN(PI*Y)*SIN(PI*Z)
EQUATIONS
  U: DIV(GRAD(U)) + 3*PI^2*EXACT = 0
EXTRUSION
  SURFACE 'BOTTOM' Z = 0
  LAYER 'ONE'
  SURFACE 'TOP' Z = 1
BOUNDARIES
  SURFACE 'BOTTOM' VALUE(U) = 0
  SURFACE 'TOP' VALUE(U) = 0
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT SQRT(INTEGRAL((U - EXACT)^2)/INTEGRAL(EXACT^2)) AS 'relative L2 error'
END
