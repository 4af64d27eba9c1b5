{ A broken script: an arc given by its radius and a direction, a form the language
  reads but the program does not build. It is refused at the ARC. }
TITLE 'arc with a direction'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) ARC(RADIUS=1, DIRECTION=90) TO (1,1) LINE TO (0,1) TO FINISH
END
