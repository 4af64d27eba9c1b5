{ A constraint holds at every time step. On the unit square u_t = Laplace u - 2 with the
  outward flux du/dn = 1 through x = 0 and x = 1 and none through y = 0 and y = 1, and
  INTEGRAL(U) = T - 1/6. The fluxes balance the source (2 out through the sides, -2 inside),
  so the constraint alone moves the mean of u: its multiplier is a uniform source, here 1,
  and
    u = t + x^2 - x,
  since u_t = 1 = Laplace u - 2 + 1 and x^2 - x has the fluxes given. The integral of u is
  t - 1/6 at every time (its right side is taken at the end of each step), u(1/4, 1/4) =
  t - 3/16, and u is linear in t and quadratic in x, which the theta scheme and six-node
  triangles hold exactly. The smoothing of the start (SMOOTHINIT, on by default) moves the
  midside values off x^2 - x in a pattern of the grid's scale, which the heat flow damps
  within the first steps: the checks of u are from t = 1/4 on. }
TITLE 'a constraint in a time-dependent problem'
VARIABLES
  U
DEFINITIONS
  EXACT = T + X^2 - X
INITIAL VALUES
  U = X^2 - X
EQUATIONS
  U: DIV(GRAD(U)) - 2 = DT(U)
CONSTRAINTS
  INTEGRAL(U) = T - 1/6
BOUNDARIES
  REGION 1
    START(0,0) NATURAL(U) = 0
    LINE TO (1,0) NATURAL(U) = 1
    LINE TO (1,1) NATURAL(U) = 0
    LINE TO (0,1) NATURAL(U) = 1
    LINE TO FINISH
TIME 0 TO 1
PLOTS
  FOR T = 0 BY 0.25 TO 1
  SUMMARY EXPORT MERGE
    REPORT T AS 'time'
    REPORT INTEGRAL(U) AS 'integral'
    REPORT VAL(U, 0.25, 0.25) AS 'quarter'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)) AS 'misfit'
END
