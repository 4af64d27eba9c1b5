{ A jump condition on an interface: two regions share the side x = 1 of the 2 x 1
  rectangle, and a NATURAL condition given on that shared side (by the region whose path
  runs along it) is a line source of strength 1 there: the flux of u jumps by 1 across it.
  Laplace u = 0 elsewhere, u = 0 on x = 0 and x = 2, no flux through the top and bottom.
  The solution is the tent u = x/2 left of the interface and (2 - x)/2 right of it:
    u(0.5, 0.5) = 0.25, u(1, 0.5) = 0.5, u(1.5, 0.3) = 0.25, the integral of u = 0.5.
  The pieces are linear: exact up to round-off and the solver tolerance. }
TITLE 'line source on an interface'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) = 0
BOUNDARIES
  REGION 1 'left'
    START(0,0) NATURAL(U) = 0 LINE TO (1,0)
    NATURAL(U) = 1 LINE TO (1,1)
    NATURAL(U) = 0 LINE TO (0,1)
    VALUE(U) = 0 LINE TO FINISH
  REGION 2 'right'
    START(1,0) NATURAL(U) = 0 LINE TO (2,0)
    VALUE(U) = 0 LINE TO (2,1)
    NATURAL(U) = 0 LINE TO (1,1)
    LINE TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U, 0.5, 0.5) AS 'left'
    REPORT VAL(U, 1, 0.5) AS 'interface'
    REPORT VAL(U, 1.5, 0.3) AS 'right'
    REPORT INTEGRAL(U) AS 'integral'
END
