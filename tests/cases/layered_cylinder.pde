{ A curved boundary in three dimensions: the unit disk (one arc about its centre through
  360 degrees) extruded through two layers, z = 0 to 0.3 and 0.3 to 1, -Laplace u = 4 with
  u = 0 on the curved side and no flux through the bottom and the top. The solution is
  u = 1 - x^2 - y^2 in every layer, held by the default quadratic basis on curved cells:
    u(0, 0, 0.5) = 1, u(0.3, 0.4, 0.9) = 0.75
    the volume = pi, the integral of u = pi/2
    along the line from (-1, 0, 0.5) to (1, 0, 0.5) at the distance d: u = 1 - (d - 1)^2. }
TITLE 'layered cylinder'
COORDINATES
  CARTESIAN3
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + 4 = 0
EXTRUSION
  SURFACE 'BOTTOM' Z = 0
  LAYER 'LOWER'
  SURFACE 'MIDDLE' Z = 0.3
  LAYER 'UPPER'
  SURFACE 'TOP' Z = 1
BOUNDARIES
  REGION 1
    START(1,0) VALUE(U) = 0 ARC(CENTER=0,0) ANGLE=360 TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U, 0, 0, 0.5) AS 'centre'
    REPORT VAL(U, 0.3, 0.4, 0.9) AS 'u'
    REPORT INTEGRAL(1) AS 'volume'
    REPORT INTEGRAL(U) AS 'integral'
  ELEVATION(U) FROM (-1,0,0.5) TO (1,0,0.5) PRINT
END
