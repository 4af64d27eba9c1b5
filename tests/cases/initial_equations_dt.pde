{ An initial equation gives the state at the start time, a steady problem: a time derivative
  in it has no meaning, and the script is refused at that equation (line 8, column 3), the
  run ending with status 1. }
TITLE 'a time derivative in an initial equation'
VARIABLES
  U
INITIAL EQUATIONS
  U: DIV(GRAD(U)) + 1 = DT(U)
EQUATIONS
  U: DIV(GRAD(U)) = DT(U)
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
TIME 0 TO 0.1
END
