{ A unit load on the square, its errors raised by how well a fit follows an expression. }
TITLE 'resolve'
SELECT
  REGRID = OFF
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + 1 = 0
RESOLVE (@resolve@)
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  CONTOUR(U)
END
