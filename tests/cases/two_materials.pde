{ Two regions with different coefficients and a straight interface: div(K grad u) = 0 on
  the 2 x 1 rectangle, K = 1 in the left half (region 'left') and K = 4 in the right half
  (region 'right'), u = 0 at x = 0, u = 1 at x = 2, no flux through the top and bottom.
  The flux K u' is the same on both sides of the interface x = 1, so u is piecewise linear:
    u = 0.8 x on the left, u = 0.8 + 0.2 (x - 1) on the right, u(1) = 0.8;
    the integral of u over 'left' = 0.4, over 'right' = 0.9;
    the integral of K over 'right' = 4; the integral of the flux K u_x = 0.8 + 0.8 = 1.6.
  The linear pieces lie in the basis: exact up to round-off and the solver tolerance. }
TITLE 'two materials'
VARIABLES
  U
DEFINITIONS
  K = 1
  EXACT = IF X < 1 THEN 0.8*X ELSE 0.6 + 0.2*X
EQUATIONS
  U: DIV(K*GRAD(U)) = 0
BOUNDARIES
  REGION 1 'left'
    START(0,0) NATURAL(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1)
    VALUE(U) = 0 LINE TO FINISH
  REGION 2 'right'
    K = 4
    START(1,0) NATURAL(U) = 0 LINE TO (2,0)
    VALUE(U) = 1 LINE TO (2,1)
    NATURAL(U) = 0 LINE TO (1,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U, 0.5, 0.5) AS 'left value'
    REPORT VAL(U, 1, 0.5) AS 'interface value'
    REPORT VAL(U, 1.5, 0.3) AS 'right value'
    REPORT INTEGRAL(U, 'left') AS 'left integral'
    REPORT INTEGRAL(U, 'right') AS 'right integral'
    REPORT INTEGRAL(K, 'right') AS 'K right'
    REPORT INTEGRAL(K*DX(U)) AS 'flux'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)) AS 'L2 error'
END
