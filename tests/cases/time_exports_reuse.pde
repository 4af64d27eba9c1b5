{ The second script of the case time_exports: reads the transfer file written at the end
  of the heat run (t = 0.1) as W. }
TITLE 'reuse'
VARIABLES
  V
DEFINITIONS
  TRANSFER("heat.xfr", W)
EQUATIONS
  V: DIV(GRAD(V)) + 1 = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(V) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(W, 0.5, 0.5) AS 'centre'
    REPORT INTEGRAL(W) AS 'integral'
END
