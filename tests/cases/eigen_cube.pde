{ Eigenvalues of a layered box: -Laplace u = lambda u on the unit cube (the unit square
  extruded from z = 0 to 1), u = 0 on every face. The lowest is 3 pi^2 (the mode
  sin(pi x) sin(pi y) sin(pi z)), the next 6 pi^2 (three modes). MODES 2 at ORDER 1 on
  one grid with sides near 1/8: the conforming linear basis on the exact cube makes every
  value an upper bound, which the grid holds within 8 and 15 per cent. REGRID is off to
  keep the case fast: a refined 3D eigenvalue run takes tens of seconds. }
TITLE 'eigenvalues of the cube'
COORDINATES
  CARTESIAN3
SELECT
  MODES = 2
  ORDER = 1
  NGRID = 8
  REGRID = OFF
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + LAMBDA*U = 0
EXTRUSION
  SURFACE 'BOTTOM' Z = 0
  LAYER 'CUBE'
  SURFACE 'TOP' Z = 1
BOUNDARIES
  SURFACE 'BOTTOM' VALUE(U) = 0
  SURFACE 'TOP' VALUE(U) = 0
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
END
