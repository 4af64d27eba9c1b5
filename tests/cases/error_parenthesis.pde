{ A broken script: a point opened by '(' and closed by ']'. It is refused at the
  point's closing bracket. }
TITLE 'bracket mismatch'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) = 0
BOUNDARIES
  REGION 1
    START(0,0] VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
END
