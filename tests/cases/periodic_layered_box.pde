{ A layered box periodic in the plane: [0,2] x [0,1] x [0,1], the face x = 2 the image of
  x = 0 under x - 2. w = cos(pi x) y (1 - y) solves Laplace w + pi^2 cos(pi x) y (1 - y)
  + 2 cos(pi x) = 0 with w = 0 at y = 0 and y = 1 and no flux through the surfaces z = 0
  and z = 1 (w does not depend on z). Refined by default, the tetrahedra must stay paired
  across the periodic faces: w(0, 0.5, 0.5) - w(2, 0.5, 0.5) is round-off, with
  w(0, 0.5, 0.5) = 0.25. Linear elements and ERRLIM = 0.05 keep the refinement within a
  few seconds. }
TITLE 'periodic layered box'
COORDINATES
  CARTESIAN3
SELECT
  ORDER = 1
  ERRLIM = 0.05
VARIABLES
  W
DEFINITIONS
  EXACT = COS(PI*X)*Y*(1-Y)
EQUATIONS
  W: DIV(GRAD(W)) + PI^2*EXACT + 2*COS(PI*X) = 0
EXTRUSION Z = 0, 1
BOUNDARIES
  REGION 1
    START (0,0)
    VALUE(W) = 0
    LINE TO (2,0)
    PERIODIC(X-2, Y) LINE TO (2,1)
    VALUE(W) = 0
    LINE TO (0,1)
    NOBC(W)
    LINE TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(W, 0, 0.5, 0.5) AS 'W left'
    REPORT VAL(W, 0, 0.5, 0.5) - VAL(W, 2, 0.5, 0.5) AS 'gap'
    REPORT VAL(W, 0, 0.3, 0.8) - VAL(W, 2, 0.3, 0.8) AS 'gap high'
    REPORT SQRT(INTEGRAL((W - EXACT)^2)) AS 'L2 error'
END
