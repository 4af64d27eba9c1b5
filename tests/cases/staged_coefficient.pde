{ Staged parameters: three stages with the coefficient K = STAGED(1, 2, 4) of
  -div(K grad u) = 2 pi^2 sin(pi x) sin(pi y) on the unit square, u = 0 on the sides, and
  the source scaled by S = STAGED(1, 3, 3). The solution of each stage is
    u = (S / K) sin(pi x) sin(pi y):
    u(1/2, 1/2) = 1, 1.5, 0.75 and the integral of u = (4/pi^2) S/K.
  Each stage solves to the default error limit and appends its own summary, which names
  its stage and the parameter values of that stage. }
TITLE 'staged coefficient'
SELECT
  STAGES = 3
VARIABLES
  U
DEFINITIONS
  K = STAGED(1, 2, 4)
  S = STAGED(1, 3, 3)
EQUATIONS
  U: DIV(K*GRAD(U)) + 2*PI^2*S*SIN(PI*X)*SIN(PI*Y) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT STAGE AS 'stage'
    REPORT K AS 'K'
    REPORT VAL(U, 0.5, 0.5) AS 'centre'
    REPORT INTEGRAL(U) AS 'integral'
END
