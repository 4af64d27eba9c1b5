{ A time run that cannot go on: u_t = Laplace u + 10 e^u on the unit square from u = 0, u = 0
  on its sides. Its steady form has no solution (10 lies above the critical value, about
  6.81, of Laplace u + lambda e^u = 0 on the unit square), and the solution blows up in
  finite time, though not before t = 0.1: the uniform v(t) = -ln(1 - 10 t), which solves
  v' = 10 e^v and blows up at 0.1, lies above it. The steps shrink toward the blow-up until
  they fall below the least step the run can take, and the run ends as a failed problem
  (exit 1) that says so, at a time past 0.1. REGRID off: the blow-up is the equation's, and
  a fixed grid and ERRLIM 1e-2 keep the run short. }
TITLE 'blow-up'
SELECT
  REGRID = OFF
  ERRLIM = 1e-2
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + 10*EXP(U) = DT(U)
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
TIME 0 TO 1
PLOTS
  FOR T = 1
  SUMMARY EXPORT REPORT VAL(U, 0.5, 0.5) AS 'centre'
END
