{ A POINT VALUE fixing the level of a problem with natural conditions all round: Laplace
  u = 0 on the unit square with the outward fluxes of u = 1 + x + 2 y on its sides (-2 on
  y = 0, 1 on x = 1, 2 on y = 1, -1 on x = 0) fix u up to a constant, and POINT VALUE(U) = 1
  at the corner (0,0) fixes that. So u = 1 + x + 2 y:
    u(0.5, 0.5) = 2.5, u(1, 1) = 4, the smallest value 1 at (0,0), the largest 4 at (1,1).
  Linear: exact up to round-off and the solver tolerance. }
TITLE 'point value'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) = 0
BOUNDARIES
  REGION 1
    START(0,0) POINT VALUE(U) = 1 NATURAL(U) = -2 LINE TO (1,0)
    NATURAL(U) = 1 LINE TO (1,1)
    NATURAL(U) = 2 LINE TO (0,1)
    NATURAL(U) = -1 LINE TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U, 0.5, 0.5) AS 'centre'
    REPORT VAL(U, 1, 1) AS 'corner'
    REPORT GLOBALMIN(U) AS 'min'
    REPORT GLOBALMAX(U) AS 'max'
    REPORT SQRT(INTEGRAL((U - (1 + X + 2*Y))^2)) AS 'L2 error'
END
