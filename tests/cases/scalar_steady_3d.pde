{ A SCALAR unknown in a steady three-dimensional problem. In the unit cube (the unit
  square extruded from z = 0 to z = 1), -Laplace u = S with u = 0 on y = 0 and y = 1 and
  no flux through the other faces (x = 0, x = 1, z = 0, z = 1) gives u = S y (1 - y) / 2, whose integral over the unit
  volume is S / 12; the equation INTEGRAL(U) = 0.1 makes S = 1.2 exactly, and the largest
  u is S / 8 = 0.15. Ten-node tetrahedra hold u exactly. }
TITLE 'a SCALAR in a steady 3D problem'
COORDINATES
  CARTESIAN3
VARIABLES
  U
  SCALAR S
EQUATIONS
  U: DIV(GRAD(U)) + S = 0
  S: INTEGRAL(U) = 0.1
EXTRUSION
  Z = 0, 1
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0
    LINE TO (1,0) NATURAL(U) = 0
    LINE TO (1,1) VALUE(U) = 0
    LINE TO (0,1) NATURAL(U) = 0
    LINE TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT S AS 's'
    REPORT INTEGRAL(U) AS 'integral'
    REPORT VAL(U, 0.5, 0.5, 0.5) AS 'centre'
    REPORT SQRT(INTEGRAL((U - 0.6*Y*(1 - Y))^2)) AS 'misfit'
END
