{ The first time step BY must move time forward: a negative step (and 0) is refused at
  its value, line 11, where "-0.1" starts in column 16; status 1, no time step taken. }
TITLE 'a negative time step'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) = DT(U)
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
TIME 0 TO 1 BY -0.1
END
