{ The error estimate relates to the true error alike in the plane and in space. Four runs
  with REGRID OFF: the sine mode of the unit square, -Laplace u = 2 pi^2 u with
  u = sin(pi x) sin(pi y), and of the unit cube (the square extruded from z = 0 to 1),
  -Laplace u = 3 pi^2 u with u = sin(pi x) sin(pi y) sin(pi z), u = 0 on the boundary,
  each at ORDER 1 and 2 (this script: the square at ORDER 2; estimate_ratio_*.pde the
  others). Each reports its true relative L2 error against the closed form; the log has
  the estimate (RMS ERR). The estimate must be of the size of the true error (within a
  factor 0.5 to 5 of it) in every run, and the ratio of the two in space within a factor
  3 of the ratio in the plane at the same order, so that refining to ERRLIM ends at the
  same true error in both. }
TITLE 'sine mode of the square, order 2'
SELECT
  ORDER = 2
  NGRID = 10
  REGRID = OFF
VARIABLES
  U
DEFINITIONS
  EXACT = SIN(PI*X)*SIN(PI*Y)
EQUATIONS
  U: DIV(GRAD(U)) + 2*PI^2*EXACT = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT SQRT(INTEGRAL((U - EXACT)^2)/INTEGRAL(EXACT^2)) AS 'relative L2 error'
END
