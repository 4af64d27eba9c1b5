{ An eigenvalue problem starts from trial modes, not from a state: its INITIAL EQUATIONS
  have nothing to give, and the analysis refuses them at the first one (line 10,
  column 6), the run ending with status 1. }
TITLE 'initial equations of an eigenvalue problem'
SELECT
  MODES = 2
VARIABLES
  U
INITIAL EQUATIONS
  U: DIV(GRAD(U)) + 1 = 0
EQUATIONS
  U: DIV(GRAD(U)) + LAMBDA*U = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
END
