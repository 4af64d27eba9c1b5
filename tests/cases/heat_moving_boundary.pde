{ A boundary value that moves with time: u_t = Laplace u on the unit square with
  u = x^2 + y^2 + 4 t on the sides, from u = x^2 + y^2. The solution is
    u = x^2 + y^2 + 4 t,
  quadratic in space (held by the default quadratic basis) and linear in time (held by
  every theta scheme), so each step is exact: u - exact stays at the solver's tolerance
  through the whole run, in the history at the centre and in the L2 error at each plot
  time; u(0.3, 0.4) = 0.25 + 4 t.
  SMOOTHINIT is off: by default the initial values of a quadratic basis are smoothed
  (their midside values moved toward the mean of their ends), which puts an error of
  about 2e-3 into this exactly representable start and would hide what this case checks,
  that the boundary values follow the time of each step. }
TITLE 'moving boundary value'
SELECT
  SMOOTHINIT = OFF
VARIABLES
  U
DEFINITIONS
  EXACT = X^2 + Y^2 + 4*T
INITIAL VALUES
  U = X^2 + Y^2
EQUATIONS
  U: DIV(GRAD(U)) = DT(U)
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = EXACT LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
TIME 0 TO 1
PLOTS
  FOR T = 0.5 1
  SUMMARY EXPORT
    REPORT T AS 'time'
    REPORT VAL(U, 0.3, 0.4) AS 'u'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)) AS 'L2 error'
HISTORIES
  HISTORY(U - EXACT) AT (0.5, 0.5) PRINT
END
