{ u = 1 + 2x - y on linear cells: no curvature anywhere. }
TITLE 'linear field'
SELECT
  CURVATURE_ERROR
  ORDER = 1
  REGRID = OFF
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 1 + 2*X - Y LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  CONTOUR(U)
END
