{ A box periodic in the extrusion: [0,1] x [0,1] x [0,1] with the top surface the image of
  the bottom one (PERIODIC EXTRUSION). w = cos(2 pi z) x (1 - x) solves
  Laplace w + 4 pi^2 cos(2 pi z) x (1 - x) + 2 cos(2 pi z) = 0 with w = 0 at x = 0 and
  x = 1 and no flux through y = 0 and y = 1 (w does not depend on y); it has period 1 in
  z. Refined by default, the tetrahedra must stay paired across the two surfaces:
  w(0.5, 0.5, 0) - w(0.5, 0.5, 1) is round-off, with w(0.5, 0.5, 0) = 0.25. Linear
  elements, ERRLIM = 0.005 and GRIDLIMIT = 3 keep the refinement within a few seconds;
  the pass that makes the third grid splits edges of both surfaces at nodes made earlier
  in the same pass, whose images must be known at once. }
TITLE 'periodic extrusion box'
COORDINATES
  CARTESIAN3
SELECT
  ORDER = 1
  ERRLIM = 0.005
  GRIDLIMIT = 3
VARIABLES
  W
DEFINITIONS
  EXACT = COS(2*PI*Z)*X*(1-X)
EQUATIONS
  W: DIV(GRAD(W)) + 4*PI^2*EXACT + 2*COS(2*PI*Z) = 0
PERIODIC EXTRUSION Z = 0, 1
BOUNDARIES
  REGION 1
    START (0,0)
    NOBC(W)
    LINE TO (1,0)
    VALUE(W) = 0
    LINE TO (1,1)
    NOBC(W)
    LINE TO (0,1)
    VALUE(W) = 0
    LINE TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(W, 0.5, 0.5, 0) AS 'W bottom'
    REPORT VAL(W, 0.5, 0.5, 0) - VAL(W, 0.5, 0.5, 1) AS 'gap'
    REPORT VAL(W, 0.3, 0.8, 0) - VAL(W, 0.3, 0.8, 1) AS 'gap aside'
    REPORT SQRT(INTEGRAL((W - EXACT)^2)) AS 'L2 error'
END
