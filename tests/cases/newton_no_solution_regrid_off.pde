{ A steady problem with no solution: Laplace u + 10 e^u = 0 on the unit square, u = 0 on its
  sides. The equation Laplace u + lambda e^u = 0 has a solution only for lambda up to a
  critical value, about 6.81 for the unit square (the Bratu problem), and 10 lies above it.
  Newton's steps do not converge, and the run ends as a failed problem (exit 1) that says
  so with its residual and step count, on the first grid, without measuring or refining
  that grid. REGRID off: the failure is the Newton run's own, not its regrid's. }
TITLE 'no solution'
SELECT
  REGRID = OFF
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + 10*EXP(U) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT REPORT VAL(U, 0.5, 0.5) AS 'centre'
END
