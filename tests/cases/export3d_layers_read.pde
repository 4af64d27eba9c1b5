{ Reads back the TRANSFER file of export3d_layers.pde, U0 = x + 2y + 3z on the unit box,
  on a mesh of its own (one layer): the integral of U0 over the box is
  1/2 + 2/2 + 3/2 = 3, U0(0.3, 0.6, 0.2) = 2.1, U0(0.3, 0.6, 0.55) = 3.15 and
  U0(0.3, 0.6, 0.85) = 4.05 (one point in each layer of the file), and V, given U0 on the
  whole boundary, is the same linear field. }
TITLE 'three-layer box, read back'
COORDINATES CARTESIAN3
VARIABLES
  V
DEFINITIONS
  TRANSFER("box.xfr", U0)
  EXACT = X + 2*Y + 3*Z
EQUATIONS
  V: DIV(GRAD(V)) = 0
EXTRUSION
  SURFACE 'BOTTOM' Z = 0
  SURFACE 'TOP' Z = 1
BOUNDARIES
  SURFACE 'BOTTOM' VALUE(V) = U0
  SURFACE 'TOP' VALUE(V) = U0
  REGION 1
    START(0,0) VALUE(V) = U0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT INTEGRAL(U0) AS 'intu'
    REPORT VAL(U0, 0.3, 0.6, 0.2) AS 'u1'
    REPORT VAL(U0, 0.3, 0.6, 0.55) AS 'u2'
    REPORT VAL(U0, 0.3, 0.6, 0.85) AS 'u3'
    REPORT SQRT(INTEGRAL((U0 - EXACT)^2)) AS 'uerr'
    REPORT SQRT(INTEGRAL((V - EXACT)^2)) AS 'verr'
END
