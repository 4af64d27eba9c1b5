{ Staged geometry by a staged parameter: a rectangle [0, W] x [0, 1] whose width is
  W = 1, 2 and 4 in its three stages, each stage meshed anew from its own domain.
  -Laplace u = 2 with u = 0 on the ends x = 0 and x = W and no flux through the top
  and bottom has the solution u = x (W - x), quadratic, so six-node cells hold it to
  round-off. Per stage: the area is W, u(1/2, 1/2) = (W - 1/2)/2 and the integral of u
  is W^3/6. }
TITLE 'staged width'
VARIABLES
  U
DEFINITIONS
  W = STAGED(1, 2, 4)
  EXACT = X * (W - X)
EQUATIONS
  U: DIV(GRAD(U)) + 2 = 0
BOUNDARIES
  REGION 1
    START(0,0) NATURAL(U) = 0 LINE TO (W,0)
    VALUE(U) = 0 LINE TO (W,1)
    NATURAL(U) = 0 LINE TO (0,1)
    VALUE(U) = 0 LINE TO FINISH
PLOTS
  SUMMARY EXPORT MERGE
    REPORT STAGE AS 'stage'
    REPORT INTEGRAL(1) AS 'area'
    REPORT VAL(U, 0.5, 0.5) AS 'u'
    REPORT INTEGRAL(U) AS 'integral'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)) AS 'L2 error'
END
