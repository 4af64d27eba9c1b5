{ A curved interface between two materials: the disk r < 2 with a core r < 1 of K = 10 in
  a ring of K = 1, -div(K grad u) = 4, u = 0 on r = 2. The flux K u_r = -2 r is the same on
  both sides of r = 1, so
    u = 4 - r^2 in the ring, u = 3 + (1 - r^2)/10 in the core:
    u(0, 0) = 3.1, u(0.6, 0) = 3.064, u(0, 1.5) = 1.75;
    the area of 'core' = pi, of 'outer' (the ring) = 3 pi. }
TITLE 'disk in disk'
VARIABLES
  U
DEFINITIONS
  K = 1
  R2 = X^2 + Y^2
  EXACT = IF R2 < 1 THEN 3 + (1 - R2)/10 ELSE 4 - R2
EQUATIONS
  U: DIV(K*GRAD(U)) + 4 = 0
BOUNDARIES
  REGION 1 'outer'
    START(2,0) VALUE(U) = 0 ARC(CENTER=0,0) ANGLE=360 TO FINISH
  REGION 2 'core'
    K = 10
    START(1,0) ARC(CENTER=0,0) ANGLE=360 TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U, 0, 0) AS 'centre'
    REPORT VAL(U, 0.6, 0) AS 'core value'
    REPORT VAL(U, 0, 1.5) AS 'ring value'
    REPORT INTEGRAL(1, 'core') AS 'core area'
    REPORT INTEGRAL(1, 'outer') AS 'ring area'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)/INTEGRAL(EXACT^2)) AS 'relative L2 error'
END
