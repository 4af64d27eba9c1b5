{ Reads back the TRANSFER file of void_layer_block.pde, U0 = z on the same three columns
  with region 2's upper block void: the integral of U0 is 2 + 2 + 0.5 = 4.5,
  U0(2.5, 0.5, 1.5) = 1.5 in the last region of the file, after the void one, and
  U0(1.5, 0.5, 0.5) = 0.5 below the void block. }
TITLE 'void layer, read back'
COORDINATES CARTESIAN3
VARIABLES
  V
DEFINITIONS
  TRANSFER("void.xfr", U0)
EQUATIONS
  V: DIV(GRAD(V)) = 0
EXTRUSION
  SURFACE 'BOTTOM' Z = 0
  LAYER 'LOWER'
  SURFACE 'MIDDLE' Z = 1
  LAYER 'UPPER'
  SURFACE 'TOP' Z = 2
BOUNDARIES
  SURFACE 'BOTTOM' VALUE(V) = 0
  REGION 1
    START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
  REGION 2
    LAYER 'UPPER' VOID
    START(1,0) LINE TO (2,0) TO (2,1) TO (1,1) TO FINISH
  REGION 3
    START(2,0) LINE TO (3,0) TO (3,1) TO (2,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT INTEGRAL(U0) AS 'intu'
    REPORT VAL(U0, 2.5, 0.5, 1.5) AS 'u3'
    REPORT VAL(U0, 1.5, 0.5, 0.5) AS 'u1'
    REPORT SQRT(INTEGRAL((U0 - Z)^2)) AS 'err'
END
