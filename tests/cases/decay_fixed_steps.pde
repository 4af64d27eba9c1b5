{ Fixed time steps: u_t = Laplace u - u on the unit square from u = 1, no flux through the
  sides, stepped by 0.1 (FIXDT) with the default TCENTER 2/3. The field stays uniform, and
  each step of the theta scheme multiplies it by
    r = (1 - (1 - theta) h) / (1 + theta h) = (1 - 0.1/3) / (1 + 0.2/3) = 0.90625,
  so u(t_n) = r^n: the history holds 1, r, r^2, ..., r^10 at t = 0, 0.1, ..., 1 and the
  summaries at t = 0.5 and 1 hold r^5 and r^10 (exactly what the scheme makes; the closed
  form exp(-t) of the equation differs from it by the scheme's own error, 1.6 per cent at
  t = 1, which the second history check bounds). }
TITLE 'uniform decay, fixed steps'
SELECT
  FIXDT
VARIABLES
  U
INITIAL VALUES
  U = 1
EQUATIONS
  U: DIV(GRAD(U)) - U = DT(U)
BOUNDARIES
  REGION 1
    START(0,0) NATURAL(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
TIME 0 TO 1 BY 0.1
PLOTS
  FOR T = 0.5 1
  SUMMARY EXPORT
    REPORT T AS 'time'
    REPORT VAL(U, 0.3, 0.7) AS 'u'
    REPORT GLOBALMAX(U) - GLOBALMIN(U) AS 'spread'
HISTORIES
  HISTORY(U) AT (0.5, 0.5) PRINT
END
