{ A floating conductor: a zero tangential derivative around a hole, whose value no
  condition gives. A circle of radius a = 0.3 about the origin in the field of u = x:
    u = x (1 - a^2 / r^2)
  is harmonic, vanishes on the circle, and sends no net flux through it (du/dr = 2 cos t on
  r = a integrates to 0 around it), which is the balance that settles the constant of the
  circle. The outer square [-1, 1]^2 holds u's values. So
    u(1/2, 1/2) = 0.5 (1 - 0.09 / 0.5) = 0.41, and u = 0 on the circle, at (0.3, 0),
    (0, 0.3) and (-0.3, 0).
  Six-node triangles refined to the default error limit: within 1e-3 of these. }
TITLE 'DTANGENTIAL around a hole'
SELECT
  ORDER = 2
VARIABLES
  U
DEFINITIONS
  EXACT = X*(1 - 0.09/(X^2 + Y^2))
EQUATIONS
  U: DIV(GRAD(U)) = 0
BOUNDARIES
  REGION 1
    START(-1,-1) VALUE(U) = EXACT LINE TO (1,-1) TO (1,1) TO (-1,1) TO FINISH
    START(0.3,0) DTANGENTIAL(U) = 0 ARC(CENTER=0,0) ANGLE=360 TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U, 0.5, 0.5) AS 'u'
    REPORT VAL(U, 0.3, 0) AS 'east'
    REPORT VAL(U, 0, 0.3) AS 'north'
    REPORT VAL(U, -0.3, 0) AS 'west'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)) AS 'L2 error'
END
