{ A period that is no binary fraction: w = cos(2 pi x / 0.3) y (1 - y) on [0,0.3] x [0,1]
  solves Laplace w + (2 pi / 0.3)^2 w + 2 cos(2 pi x / 0.3) = 0 with w = 0 at y = 0 and
  y = 1, and has period 0.3 in x: the right side is the image of the left one under
  x - 0.3. Refined by default and paired throughout: w(0, 0.5) - w(0.3, 0.5) is
  round-off, with w(0, 0.5) = 0.25. }
TITLE 'period 0.3'
VARIABLES
  W
DEFINITIONS
  K = 2*PI/0.3
  EXACT = COS(K*X)*Y*(1-Y)
EQUATIONS
  W: DIV(GRAD(W)) + K^2*EXACT + 2*COS(K*X) = 0
BOUNDARIES
  REGION 1
    START (0,0)
    VALUE(W) = 0
    LINE TO (0.3,0)
    PERIODIC(X-0.3, Y) LINE TO (0.3,1)
    VALUE(W) = 0
    LINE TO (0,1)
    NOBC(W)
    LINE TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(W, 0, 0.5) AS 'W left'
    REPORT VAL(W, 0, 0.5) - VAL(W, 0.3, 0.5) AS 'gap'
    REPORT VAL(W, 0, 0.2) - VAL(W, 0.3, 0.2) AS 'gap low'
    REPORT INTEGRAL(1) - 0.3 AS 'area error'
    REPORT SQRT(INTEGRAL((W - EXACT)^2)) AS 'L2 error'
END
