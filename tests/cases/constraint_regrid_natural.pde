{ A constraint through refinement: with no flux anywhere, Laplace u = -2 pi^2 cos(pi x)
  cos(pi y) fixes u only up to a constant, which INTEGRAL(U) = 0 settles:
    u = cos(pi x) cos(pi y), u(1/4, 1/4) = 1/2, the integral of u = 0.
  ERRLIM 1e-5 makes the run refine over several grids, the constraint's unknown carried
  from each grid to the next. }
TITLE 'constraint through regrids, natural sides'
SELECT
  ERRLIM = 1e-5
VARIABLES
  U
DEFINITIONS
  EXACT = COS(PI*X)*COS(PI*Y)
EQUATIONS
  U: DIV(GRAD(U)) + 2*PI^2*EXACT = 0
CONSTRAINTS
  INTEGRAL(U) = 0
BOUNDARIES
  REGION 1
    START(0,0) NATURAL(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U, 0.25, 0.25) AS 'u'
    REPORT INTEGRAL(U) AS 'integral'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)) AS 'L2 error'
END
