{ A POINT LOAD at a FIXED POINT: a unit point source at the centre of the unit disk (the
  circle drawn as one arc about its centre continued by further TO points), Laplace u = 0
  elsewhere, u = 0 on the circle. The solution is the Green's function
    u = -ln(r) / (2 pi):
    u(0.5, 0) = ln 2 / (2 pi) = 0.110318, u(0, 0.25) = ln 4 / (2 pi) = 0.220636,
    u(-0.6, 0.6) = -ln(0.6 sqrt 2) / (2 pi) = 0.0261415,
    the integral of u over the disk = 1/4.
  The logarithm is not in the basis: the regrid refines toward the point; away from it the
  values hold to a few tenths of a per cent. }
TITLE 'point load'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) = 0
BOUNDARIES
  REGION 1
    START(1,0) VALUE(U) = 0 ARC(CENTER=0,0) TO (0,1) TO (-1,0) TO (0,-1) TO FINISH
    FIXED POINT (0,0) POINT LOAD(U) = 1
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U, 0.5, 0) AS 'a'
    REPORT VAL(U, 0, 0.25) AS 'b'
    REPORT VAL(U, -0.6, 0.6) AS 'c'
    REPORT INTEGRAL(U) AS 'integral'
END
