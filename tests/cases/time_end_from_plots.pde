{ TIME 0 TO 0 leaves the end time to the plot times: the run ends at the last one, 0.1.
  Heat flow u_t = Laplace u on the unit square, u = 0 on the sides, from the first mode
  u(x, y, 0) = sin(pi x) sin(pi y), which decays as a whole:
      u(x, y, t) = exp(-2 pi^2 t) sin(pi x) sin(pi y),
  so at t = 0.1 the centre value is exp(-0.2 pi^2) = 0.138911. }
TITLE 'end time from the plot times'
VARIABLES
  U
INITIAL VALUES
  U = SIN(PI*X) * SIN(PI*Y)
EQUATIONS
  U: DIV(GRAD(U)) = DT(U)
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
TIME 0 TO 0
PLOTS
  FOR T = 0 BY 0.05 TO 0.1
  SUMMARY EXPORT MERGE
    REPORT T AS 'time'
    REPORT VAL(U, 0.5, 0.5) AS 'centre'
    REPORT SQRT(INTEGRAL((U - EXP(-2*PI^2*T)*SIN(PI*X)*SIN(PI*Y))^2)) AS 'L2 error'
END
