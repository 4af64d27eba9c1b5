{ u = x solved exactly, so only a FRONT can raise a cell's error. }
TITLE 'front'
SELECT
  REGRID = OFF
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) = 0
FRONT (@front@)
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = X LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  CONTOUR(U)
END
