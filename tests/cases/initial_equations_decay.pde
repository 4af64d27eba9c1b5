{ INITIAL EQUATIONS give the state the run starts from, solved with the problem's own
  boundary conditions: -Laplace u0 = 2 pi^2 sin(pi x) sin(pi y), u0 = 0 on the sides, is
  u0 = sin(pi x) sin(pi y). The heat equation then decays that mode as exp(-2 pi^2 t):
    u(1/2, 1/2) = 1 at T = 0 and exp(-0.2 pi^2) = 0.13891113 at T = 0.1.
  TCENTER 0.5 and ERRLIM 1e-4: with the default weight the step controller leaves an error
  of some per cent at the end (the README says so); with these the end value is within
  0.5 per cent. }
TITLE 'initial equations: a decaying mode'
SELECT
  TCENTER = 0.5
  ERRLIM = 1e-4
VARIABLES
  U
INITIAL EQUATIONS
  U: DIV(GRAD(U)) + 2*PI^2*SIN(PI*X)*SIN(PI*Y) = 0
EQUATIONS
  U: DIV(GRAD(U)) = DT(U)
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
TIME 0 TO 0.1
PLOTS
  FOR T = 0 0.1
  SUMMARY EXPORT
    REPORT VAL(U, 0.5, 0.5) AS 'centre'
    REPORT INTEGRAL(U) AS 'integral'
END
