{ INITIAL EQUATIONS for one variable of two: u starts from the solution of
  -Laplace u0 = 2 pi^2 sin(pi x) sin(pi y) with u0 = 0 on the sides, u0 = sin(pi x) sin(pi y);
  v, which has no initial equation, keeps its initial value x y. Both then follow the heat
  equation; x y is harmonic and holds its own values on the sides, so it stays:
    at T = 0: u(1/2, 1/2) = 1, v(0.3, 0.7) = 0.21; at T = 0.05: v(0.3, 0.7) = 0.21. }
TITLE 'initial equations for one of two variables'
VARIABLES
  U
  V
INITIAL VALUES
  V = X*Y
INITIAL EQUATIONS
  U: DIV(GRAD(U)) + 2*PI^2*SIN(PI*X)*SIN(PI*Y) = 0
EQUATIONS
  U: DIV(GRAD(U)) = DT(U)
  V: DIV(GRAD(V)) = DT(V)
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 VALUE(V) = X*Y LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
TIME 0 TO 0.05
PLOTS
  FOR T = 0 0.05
  SUMMARY EXPORT
    REPORT VAL(U, 0.5, 0.5) AS 'u'
    REPORT VAL(V, 0.3, 0.7) AS 'v'
END
