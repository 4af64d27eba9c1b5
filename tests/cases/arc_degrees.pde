{ Angles in degrees: the unit circle drawn as four arcs about its centre, of 70, 110, 90
  and 90 degrees, with -Laplace u = 4 and u = 0 on it (the solution u = 1 - x^2 - y^2).
  The arcs' ends are joints of the domain and so nodes of the mesh, which the transfer
  file lists: they lie at the angles 70, 180 and 270 degrees, at
    (cos 70, sin 70), (-1, 0), (0, -1),
  and the fourth arc closes the circle at its start (1, 0). A degree converted with a
  shortened constant put them 3.4e-8, 9.4e-8 and 1.4e-7 away.
  The mesh follows the circle to about 1e-5: the area pi and the perimeter 2 pi. }
TITLE 'arcs in degrees'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + 4 = 0
BOUNDARIES
  REGION 1
    START(1,0) VALUE(U) = 0
    ARC(CENTER=0,0) ANGLE=70
    ARC(CENTER=0,0) ANGLE=110
    ARC(CENTER=0,0) ANGLE=90
    ARC(CENTER=0,0) ANGLE=90 TO FINISH
PLOTS
  TRANSFER(U) FILE 'arc_degrees.xfr'
  SUMMARY EXPORT
    REPORT INTEGRAL(1) AS 'area'
    REPORT BINTEGRAL(1) AS 'perimeter'
    REPORT SQRT(INTEGRAL((U - (1 - X^2 - Y^2))^2)) AS 'L2 error'
END
