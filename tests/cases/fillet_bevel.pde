{ Corners cut by FILLET and BEVEL: the unit square with the corner (1,0) rounded by an arc
  of radius 0.25 and the corner (1,1) cut by a straight bevel of length 0.2 (its ends
  0.2/sqrt 2 from the corner). The area is
    1 - 0.25^2 (1 - pi/4) - (0.2/sqrt 2)^2 / 2 = 1 - 0.0625 (1 - pi/4) - 0.01 = 0.976587...
  Laplace u = 2 with u = x^2 on the whole boundary: u = x^2 whatever the shape, held
  exactly by the default quadratic basis (to the error of following the fillet's arc). }
TITLE 'fillet and bevel'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) - 2 = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = X^2 LINE TO (1,0) FILLET 0.25 LINE TO (1,1) BEVEL 0.2 LINE TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT INTEGRAL(1) AS 'area'
    REPORT VAL(U, 0.5, 0.5) AS 'centre'
    REPORT SQRT(INTEGRAL((U - X^2)^2)) AS 'L2 error'
END
