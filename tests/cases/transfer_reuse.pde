{ The second script of the case export_transfer: reads the transfer file of the first
  run as W and reports it against the closed form x^2 - y^2 + x y on a grid of its own. }
TITLE 'transfer read back'
SELECT
  NGRID = 7
VARIABLES
  V
DEFINITIONS
  TRANSFER("export_transfer.xfr", W)
EQUATIONS
  V: DIV(GRAD(V)) + 1 = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(V) = 0 LINE TO (2,0) TO (2,1) TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(W, 0.3, 0.7) AS 'W at (0.3, 0.7)'
    REPORT VAL(W, 1.7, 0.2) AS 'W at (1.7, 0.2)'
    REPORT INTEGRAL(W) AS 'integral of W'
    REPORT SQRT(INTEGRAL((W - (X^2 - Y^2 + X*Y))^2)) AS 'L2 error'
END
