{ A linear heat problem whose NEUMANN value changes with time: kept matrices must not
  keep the condition. u = t x solves u_t = Laplace u + x on the unit square with
    u = 0 on x = 0, du/dn = du/dx = t on x = 1, du/dn = 0 on y = 0 and y = 1,
  and u = 0 at t = 0. The field is linear in x, so linear elements hold it, and linear
  in t, so every step of the scheme is exact: u(0.5, 0.5) = t/2 and the integral of u
  over the square is t/2 at every plot time. }
TITLE 'heat with a NEUMANN value in time'
VARIABLES
  U
INITIAL VALUES
  U = 0
EQUATIONS
  U: DIV(GRAD(U)) + X = DT(U)
BOUNDARIES
  REGION 1
    START(0,0) NATURAL(U) = 0 LINE TO (1,0)
    NEUMANN(U) = T LINE TO (1,1)
    NATURAL(U) = 0 LINE TO (0,1)
    VALUE(U) = 0 LINE TO FINISH
TIME 0 TO 1
PLOTS
  FOR T = 0.5 1
  SUMMARY EXPORT
    REPORT VAL(U, 0.5, 0.5) AS 'mid'
    REPORT INTEGRAL(U) AS 'total'
    REPORT SQRT(INTEGRAL((U - T*X)^2)) AS 'err'
END
