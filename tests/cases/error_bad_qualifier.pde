{ A broken script: a boundary condition on a name that is not a variable (Q is a
  parameter). It is refused at the name. }
TITLE 'condition on a parameter'
VARIABLES
  U
DEFINITIONS
  Q = 1
EQUATIONS
  U: DIV(GRAD(U)) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(Q) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
END
