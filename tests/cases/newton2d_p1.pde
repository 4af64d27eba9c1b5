{ A nonlinear steady problem solved by Newton's method at ORDER 1 with the defaults:
  -div((1 + u^2) grad u) = f on the unit square, f made from the manufactured solution
  u = sin(pi x) sin(pi y) + x y, which is held on the sides (f is written out by the
  program's own differentiation of EXACT, so the equation holds for u = EXACT exactly).
    u(0.3, 0.6) = sin(0.3 pi) sin(0.6 pi) + 0.18 = 0.949421...
  The run starts from u = 0; the true relative L2 error at the end is held to ERRLIM
  (1e-3) and the largest error to a few ERRLIM of the range. }
TITLE 'Newton, order 1'
SELECT
  ORDER = 1
VARIABLES
  U
DEFINITIONS
  EXACT = SIN(PI*X)*SIN(PI*Y) + X*Y
  F = -(DXX(EXACT) + DYY(EXACT))*(1 + EXACT^2) - 2*EXACT*(DX(EXACT)^2 + DY(EXACT)^2)
EQUATIONS
  U: DIV((1 + U^2)*GRAD(U)) + F = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = EXACT LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U, 0.3, 0.6) AS 'u'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)/INTEGRAL(EXACT^2)) AS 'relative L2 error'
    REPORT GLOBALMAX(ABS(U - EXACT)) AS 'largest error'
END
