{ VAL of derived expressions in two materials. On 0<x<3, 0<y<3 with C = 2 left of x = 1
  (region 1) and C = 8 right of it (region 2), W = (x - 1)^2 + y^2 solves
  DIV(C*GRAD(W)) = 4*C: DX(W) = 2 (x - 1) vanishes on x = 1, so the flux C*GRAD(W) has no
  jump there, and W is its own value on the outer sides. Six-node triangles hold W
  exactly, so at (0.5, 1.5) in region 1 and at (2, 1.5) in region 2:
    DX(W) = -1 and 2, DY(W) = 2y = 3, DIV(GRAD(W)) = DEL2(W) = 4,
    DIV(C*GRAD(W)) = 4C = 8 and 32, CURL(W) = (DY(W), -DX(W)) = (3, -2) at (2, 1.5),
    CURL(VECTOR(-C*DY(W), C*DX(W))) = DIV(C*GRAD(W)) = 32 at (2, 1.5),
    the flux -C*DX(W) = 2 and -16, |C*GRAD(W)| = 8 sqrt(13) at (2, 1.5), and C = 8.
  Each value is read through the region of the cell that holds the point. }
TITLE 'val of derived expressions, two materials'
VARIABLES
  W
DEFINITIONS
  C = 2
  EXACT = (X - 1)^2 + Y^2
  FL = -C*DX(W)
EQUATIONS
  W: DIV(C*GRAD(W)) = 4*C
BOUNDARIES
  REGION 1
    START (0,0) VALUE(W) = EXACT
    LINE TO (3,0) TO (3,3) TO (0,3) TO FINISH
  REGION 2
    C = 8
    START (1,0)
    LINE TO (3,0) TO (3,3) TO (1,3) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(DX(W), 0.5, 1.5) AS 'Wx left'
    REPORT VAL(DX(W), 2, 1.5) AS 'Wx right'
    REPORT VAL(DY(W), 2, 1.5) AS 'Wy right'
    REPORT VAL(XCOMP(GRAD(W)), 2, 1.5) AS 'gradx right'
    REPORT VAL(YCOMP(GRAD(W)), 0.5, 1.5) AS 'grady left'
    REPORT VAL(DIV(GRAD(W)), 2, 1.5) AS 'div right'
    REPORT VAL(DEL2(W), 0.5, 1.5) AS 'del2 left'
    REPORT VAL(DEL2(W), 2, 1.5) AS 'del2 right'
    REPORT VAL(DIV(C*GRAD(W)), 0.5, 1.5) AS 'divflux left'
    REPORT VAL(DIV(C*GRAD(W)), 2, 1.5) AS 'divflux right'
    REPORT VAL(XCOMP(CURL(W)), 2, 1.5) AS 'curlx right'
    REPORT VAL(YCOMP(CURL(W)), 2, 1.5) AS 'curly right'
    REPORT VAL(CURL(VECTOR(-C*DY(W), C*DX(W))), 2, 1.5) AS 'curlv right'
    REPORT VAL(FL, 0.5, 1.5) AS 'FL left'
    REPORT VAL(FL, 2, 1.5) AS 'FL right'
    REPORT VAL(-C*DX(W), 2, 1.5) AS 'CWx right'
    REPORT VAL(MAGNITUDE(C*GRAD(W)), 2, 1.5) AS 'flux size right'
    REPORT VAL(C, 2, 1.5) AS 'C right'
    REPORT SQRT(INTEGRAL((W - EXACT)^2)) AS 'L2 error'
END
