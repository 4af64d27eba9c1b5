{ A broken script: the equation uses QQ, which is neither a variable nor a parameter
  nor a built-in name. It is refused at QQ. }
TITLE 'undefined name'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + QQ = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
END
