{ Normal derivatives on a side face and on the top surface of a layered cube, quadratic
  tetrahedra. u = x^2 + x y + 2 y^2 - 3 z^2 + y z is harmonic; its outward normal
  derivative is du/dx = 2 + y on the face x = 1 and du/dz = -6 + y on the top z = 1
  (NEUMANN on both); the other faces hold u's own values, the edges where they meet the
  NEUMANN faces included. Quadratic elements hold u exactly (to about 1e-6, the size the
  quantized corners move by):
    u(0.3, 0.7, 0.4) = 0.09 + 0.21 + 0.98 - 0.48 + 0.28 = 1.08. }
TITLE 'NEUMANN in layered 3D'
COORDINATES CARTESIAN3
VARIABLES
  U
DEFINITIONS
  EXACT = X^2 + X*Y + 2*Y^2 - 3*Z^2 + Y*Z
EQUATIONS
  U: DIV(GRAD(U)) = 0
EXTRUSION
  SURFACE 'BOTTOM' Z = 0
  SURFACE 'TOP' Z = 1
BOUNDARIES
  SURFACE 1 VALUE(U) = EXACT
  SURFACE 2 NEUMANN(U) = -6 + Y
  REGION 1
    START(0,0) VALUE(U) = EXACT
    LINE TO (1,0) NEUMANN(U) = 2 + Y
    LINE TO (1,1) VALUE(U) = EXACT
    LINE TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U, 0.3, 0.7, 0.4) AS 'u'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)) AS 'L2 error'
END
