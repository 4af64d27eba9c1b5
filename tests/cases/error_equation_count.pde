{ A broken script: two variables and one equation. The count is refused at the end
  of the EQUATIONS section, the error placed at its heading. }
TITLE 'one equation short'
VARIABLES
  U
  V
EQUATIONS
  U: DIV(GRAD(U)) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
END
