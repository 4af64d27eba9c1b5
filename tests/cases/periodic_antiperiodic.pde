{ An antiperiodic strip: w = cos(pi x) y (2 - y) solves Laplace w + pi^2 cos(pi x) y (2 - y)
  + 2 cos(pi x) = 0 on [0,1] x [0,2], w = 0 at y = 0 and y = 2, and changes sign over a
  shift of 1 in x: w(x + 1, y) = -w(x, y). The right side is the antiperiodic image of the
  left one. Refined by default, the pairs must hold: w(0, 1) + w(1, 1) is round-off, with
  w(0, 1) = 1 and w(1, 1) = -1. }
TITLE 'antiperiodic strip'
VARIABLES
  W
EQUATIONS
  W: DIV(GRAD(W)) + PI^2*COS(PI*X)*Y*(2-Y) + 2*COS(PI*X) = 0
BOUNDARIES
  REGION 1
    START (0,0)
    VALUE(W) = 0
    LINE TO (1,0)
    ANTIPERIODIC(X-1, Y) LINE TO (1,2)
    VALUE(W) = 0
    LINE TO (0,2)
    NOBC(W)
    LINE TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(W, 0, 1) AS 'W left'
    REPORT VAL(W, 0, 1) + VAL(W, 1, 1) AS 'sum'
    REPORT VAL(W, 0, 0.3) + VAL(W, 1, 0.3) AS 'sum low'
    REPORT SQRT(INTEGRAL((W - COS(PI*X)*Y*(2-Y))^2)) AS 'L2 error'
END
