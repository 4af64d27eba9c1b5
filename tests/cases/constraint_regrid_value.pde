{ A constraint through refinement with value conditions: u = 0 on the sides and
  Laplace u = -2 pi^2 sin(pi x) sin(pi y) + lambda, the multiplier lambda of
  INTEGRAL(U) = 4 / pi^2. That integral is the one of u = sin(pi x) sin(pi y), which solves
  the equation with lambda = 0:
    u(1/2, 1/2) = 1, the integral of u = 4 / pi^2 = 0.4052847.
  ERRLIM 1e-5 makes the run refine over several grids. }
TITLE 'constraint through regrids, value sides'
SELECT
  ERRLIM = 1e-5
VARIABLES
  U
DEFINITIONS
  EXACT = SIN(PI*X)*SIN(PI*Y)
EQUATIONS
  U: DIV(GRAD(U)) + 2*PI^2*EXACT = 0
CONSTRAINTS
  INTEGRAL(U) = 4/PI^2
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U, 0.5, 0.5) AS 'centre'
    REPORT INTEGRAL(U) AS 'integral'
    REPORT INTEGRAL(U) - 4/PI^2 AS 'constraint'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)) AS 'L2 error'
END
