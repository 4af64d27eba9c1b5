{ A strip periodic in x: w = sin(pi x) y (2 - y) solves Laplace w + pi^2 sin(pi x) y (2 - y)
  + 2 sin(pi x) = 0 on [0,2] x [0,2], w = 0 at y = 0 and y = 2, and has period 2 in x: the
  right side is the image of the left one under x - 2. With the default refinement the
  mesh is refined across the periodic sides and must stay paired; the two sides then share
  their values, so w(0, y) - w(2, y) is round-off. w(0.5, 1) = 1 * 1 * 1 = 1. ERRLIM is
  3e-4, below the default, so that the mesh is refined several times. }
TITLE 'periodic strip'
SELECT
  ERRLIM = 3e-4   ! a tighter limit than the default, so that the mesh is refined often
COORDINATES
  CARTESIAN2
VARIABLES
  W
EQUATIONS
  W: DIV(GRAD(W)) + PI^2*SIN(PI*X)*Y*(2-Y) + 2*SIN(PI*X) = 0
BOUNDARIES
  REGION 1
    START (0,0)
    VALUE(W) = 0
    LINE TO (2,0)
    PERIODIC(X-2, Y) LINE TO (2,2)
    VALUE(W) = 0
    LINE TO (0,2)
    NOBC(W)
    LINE TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(W, 0.5, 1) AS 'W mid'
    REPORT VAL(W, 0, 1) - VAL(W, 2, 1) AS 'gap'
    REPORT VAL(W, 0, 0.3) - VAL(W, 2, 0.3) AS 'gap low'
    REPORT SQRT(INTEGRAL((W - SIN(PI*X)*Y*(2-Y))^2)) AS 'L2 error'
END
