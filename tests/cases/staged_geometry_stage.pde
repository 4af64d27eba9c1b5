{ Staged geometry by the stage number itself: a quarter disc of radius STAGE (1, 2 and
  3), its arc centred at the origin, meshed anew at each stage.
  -Laplace u = 4 with u = 0 on the arc and no flux through the straight sides has the
  solution u = R^2 - x^2 - y^2 (its normal derivative on the axes is 0). Per stage, with
  R the stage: the area is pi R^2 / 4, the centre value u(0, 0) = R^2 and the integral
  of u is pi R^4 / 8. }
TITLE 'staged radius'
SELECT
  STAGES = 3
VARIABLES
  U
DEFINITIONS
  EXACT = STAGE^2 - X^2 - Y^2
EQUATIONS
  U: DIV(GRAD(U)) + 4 = 0
BOUNDARIES
  REGION 1
    START(0,0) NATURAL(U) = 0 LINE TO (STAGE,0)
    VALUE(U) = 0 ARC(CENTER = 0,0) TO (0,STAGE)
    NATURAL(U) = 0 LINE TO FINISH
PLOTS
  SUMMARY EXPORT MERGE
    REPORT STAGE AS 'stage'
    REPORT INTEGRAL(1) AS 'area'
    REPORT VAL(U, 0, 0) AS 'centre'
    REPORT INTEGRAL(U) AS 'integral'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)) / (STAGE^2 * STAGE) AS 'relative L2 error'
END
