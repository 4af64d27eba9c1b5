{ A strip periodic in y: w = cos(pi y) x (2 - x) solves Laplace w + pi^2 cos(pi y) x (2 - x)
  + 2 cos(pi y) = 0 on [0,2] x [0,2], w = 0 at x = 0 and x = 2, with period 2 in y: the
  top is the image of the bottom under y - 2. Refined by default, the mesh must stay paired
  and the two sides share their values: w(1, 0) - w(1, 2) is round-off, while the values
  themselves are w(1, 0) = w(1, 2) = 1. }
TITLE 'periodic strip in y'
VARIABLES
  W
EQUATIONS
  W: DIV(GRAD(W)) + PI^2*COS(PI*Y)*X*(2-X) + 2*COS(PI*Y) = 0
BOUNDARIES
  REGION 1
    START (0,0)
    NOBC(W)
    LINE TO (2,0)
    VALUE(W) = 0
    LINE TO (2,2)
    PERIODIC(X, Y-2) LINE TO (0,2)
    VALUE(W) = 0
    LINE TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(W, 1, 0) AS 'W bottom'
    REPORT VAL(W, 1, 0) - VAL(W, 1, 2) AS 'gap'
    REPORT VAL(W, 0.3, 0) - VAL(W, 0.3, 2) AS 'gap left'
    REPORT SQRT(INTEGRAL((W - COS(PI*Y)*X*(2-X))^2)) AS 'L2 error'
END
