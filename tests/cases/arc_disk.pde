{ A curved boundary: the unit disk drawn as one arc about its centre through 360 degrees
  (four arc edges of 90 degrees), -Laplace u = 4 with u = 0 on the circle, with the defaults
  (ORDER 2, curved cells on the boundary). The solution is u = 1 - x^2 - y^2:
    u(0, 0) = 1, u(0.3, 0.4) = 0.75
    the area = pi, the integral of u = pi/2
  The quadratic solution lies in the basis; what is left is the error of following the
  circle, well below ERRLIM. }
TITLE 'disk'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + 4 = 0
BOUNDARIES
  REGION 1
    START(1,0) VALUE(U) = 0 ARC(CENTER=0,0) ANGLE=360 TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U, 0, 0) AS 'centre'
    REPORT VAL(U, 0.3, 0.4) AS 'u'
    REPORT INTEGRAL(1) AS 'area'
    REPORT INTEGRAL(U) AS 'integral'
    REPORT SQRT(INTEGRAL((U - (1 - X^2 - Y^2))^2)) AS 'L2 error'
END
