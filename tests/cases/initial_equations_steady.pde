{ INITIAL EQUATIONS give the state the run starts from: here the steady state of the very
  equation that is then integrated in time, -Laplace u = 1 with u = 0 on the sides of the
  unit square. The run starts at it and stays there:
    u(1/2, 1/2) = 0.0736713532815138 (its series), at T = 0 and at the end. }
TITLE 'initial equations: the steady state'
VARIABLES
  U
INITIAL EQUATIONS
  U: DIV(GRAD(U)) + 1 = 0
EQUATIONS
  U: DIV(GRAD(U)) + 1 = DT(U)
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
TIME 0 TO 0.2
PLOTS
  FOR T = 0 0.2
  SUMMARY EXPORT
    REPORT VAL(U, 0.5, 0.5) AS 'centre'
END
