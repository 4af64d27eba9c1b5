{ A SCALAR unknown in a time-dependent problem takes part in every step. On the unit
  square u_t = Laplace u + S with the outward flux du/dn = 1 through x = 1, -1 through
  x = 0 and none through y = 0 and y = 1, and S chosen at every time so that the integral
  of u is 0.1 + t/2. Closed form: u = 0.1 + t/2 + x - 1/2 and S = 1/2, since u_t = 1/2 =
  Laplace u + S, the fluxes are those of x, and the integral of x - 1/2 is 0. u is linear
  in x and t, which the elements and the theta scheme hold exactly, so the misfit of u is
  0 at every summary time. S starts without a value (0); the scheme's old state then
  makes S alternate about 1/2 with half the deviation at each step, so by t = 1, dozens
  of steps on, S = 1/2. The integral of u is 0.1 + t/2 at every summary time. }
TITLE 'a SCALAR unknown in a time-dependent problem'
VARIABLES
  U
  SCALAR S
DEFINITIONS
  EXACT = 0.1 + T/2 + X - 1/2
INITIAL VALUES
  U = X - 0.4
EQUATIONS
  U: DIV(GRAD(U)) + S = DT(U)
  S: INTEGRAL(U) = 0.1 + T/2
BOUNDARIES
  REGION 1
    START(0,0) NATURAL(U) = 0
    LINE TO (1,0) NATURAL(U) = 1
    LINE TO (1,1) NATURAL(U) = 0
    LINE TO (0,1) NATURAL(U) = -1
    LINE TO FINISH
TIME 0 TO 1
PLOTS
  FOR T = 0 BY 0.25 TO 1
  SUMMARY EXPORT MERGE
    REPORT T AS 'time'
    REPORT S AS 'scalar'
    REPORT INTEGRAL(U) AS 'integral'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)) AS 'misfit'
END
