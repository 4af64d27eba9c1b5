{ The same pure flux problem with sources that balance, -Laplace u = cos(pi x) (its
  integral over the square is 0), is singular too (u is fixed only up to a constant) but
  consistent; the constraint that u integrates to 0 fixes the constant. Closed form:
  u = cos(pi x) / pi^2, so u(0.25, 0.5) = cos(pi/4) / pi^2 = 0.0716448960; the case checks
  that value and the L2 error of the whole solution. }
TITLE 'balanced sources, the constant fixed by a constraint'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + COS(PI*X) = 0
CONSTRAINTS
  INTEGRAL(U) = 0
BOUNDARIES
  REGION 1
    START(0,0) NATURAL(U)=0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U,0.25,0.5) AS 'quarter'
    REPORT SQRT(INTEGRAL((U - COS(PI*X)/PI^2)^2)) AS 'l2err'
END
