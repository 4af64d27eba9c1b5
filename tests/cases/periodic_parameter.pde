{ A period given by a parameter: L = 0.7 in DEFINITIONS and PERIODIC(X-L, Y). The parameter
  is replaced by its definition before the mapping is read as a transform.
  w = cos(2 pi x / L) y (1 - y) on [0,0.7] x [0,1] solves Laplace w + (2 pi / L)^2 w
  + 2 cos(2 pi x / L) = 0 with w = 0 at y = 0 and y = 1, period L in x. Refined by default
  and paired throughout: w(0, 0.5) - w(0.7, 0.5) is round-off, with w(0, 0.5) = 0.25. }
TITLE 'period from a parameter'
VARIABLES
  W
DEFINITIONS
  L = 0.7
  K = 2*PI/L
  EXACT = COS(K*X)*Y*(1-Y)
EQUATIONS
  W: DIV(GRAD(W)) + K^2*EXACT + 2*COS(K*X) = 0
BOUNDARIES
  REGION 1
    START (0,0)
    VALUE(W) = 0
    LINE TO (L,0)
    PERIODIC(X-L, Y) LINE TO (L,1)
    VALUE(W) = 0
    LINE TO (0,1)
    NOBC(W)
    LINE TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(W, 0, 0.5) AS 'W left'
    REPORT VAL(W, 0, 0.5) - VAL(W, 0.7, 0.5) AS 'gap'
    REPORT VAL(W, 0, 0.2) - VAL(W, 0.7, 0.2) AS 'gap low'
    REPORT SQRT(INTEGRAL((W - EXACT)^2)) AS 'L2 error'
END
