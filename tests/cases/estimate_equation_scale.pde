{ The error estimate does not change when the whole equation is multiplied by a constant.
  U: DIV(1000*GRAD(U)) + 4000 = 0 (this script) and U: DIV(GRAD(U)) + 4 = 0
  (estimate_equation_scale_unit.pde) on the unit square with u = 0 on its sides are one
  equation and have one solution; an estimate of the error in u therefore takes the same
  value for both on every grid, and the regrid loop makes the same grids. The two runs
  must log the same number of grids with the same node counts, the same RMS ERR on the
  first and the last grid (to the four digits of the log line) and the same value of u
  at the centre (0.2946854131, 4 times the series solution of Laplace u + 1 = 0 there). }
TITLE 'an equation times 1000'
VARIABLES
  U
EQUATIONS
  U: DIV(1000*GRAD(U)) + 4000 = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U, 0.5, 0.5) AS 'centre'
END
