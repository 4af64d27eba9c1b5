{ A broken script: an operator with nothing on its right. The parser refuses it at the
  '=' that follows the '+' (line 9, column 21) and the run ends with status 1. }
TITLE 'a syntax error'
VARIABLES
  U
EQUATIONS
  { the right operand of + is missing }

  U: DIV(GRAD(U)) + = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
END
