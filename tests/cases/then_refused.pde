{ THEN between equations would open a second group of equations, solved after the first;
  no solution driver solves groups in sequence, so the script is refused at the THEN
  (line 9, column 1) and the run ends with status 1. }
TITLE 'equation groups'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + 4 = 0
THEN
  U: DIV(GRAD(U)) + U = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
END
