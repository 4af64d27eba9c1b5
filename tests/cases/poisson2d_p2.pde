{ Poisson's problem -Laplace u = 2 pi^2 sin(pi x) sin(pi y) on the unit square with the
  manufactured solution u = sin(pi x) sin(pi y) + x y held on its sides, at ORDER 2 with
  the default error limit (ERRLIM 1e-3) and regridding.
    u(0.3, 0.6) = sin(0.3 pi) sin(0.6 pi) + 0.18 = 0.949421...
    the integral of u = (2/pi)^2 + 1/4 = 0.655284...
    the integral of u^2 = 1/4 + 2/pi^2 + 1/9, so the relative L2 error below is measured
    against the solution's own norm.
  The regrid loop ends when the estimate (RMS ERR) is at or below ERRLIM; the true relative
  L2 error is then held to ERRLIM and the largest error to a few ERRLIM of the range. }
TITLE 'manufactured Poisson, order 2'
SELECT
  ORDER = 2
VARIABLES
  U
DEFINITIONS
  EXACT = SIN(PI*X)*SIN(PI*Y) + X*Y
EQUATIONS
  U: DIV(GRAD(U)) + 2*PI^2*SIN(PI*X)*SIN(PI*Y) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = EXACT LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U, 0.3, 0.6) AS 'u'
    REPORT INTEGRAL(U) AS 'integral'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)/INTEGRAL(EXACT^2)) AS 'relative L2 error'
    REPORT GLOBALMAX(ABS(U - EXACT)) AS 'largest error'
END
