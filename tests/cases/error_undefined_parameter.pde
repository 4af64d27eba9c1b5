{ A broken script: K is declared without a value and given one in region 2 only, so
  region 1 has none. It is refused at region 1's heading, naming the parameter and the
  region. }
TITLE 'undefined parameter'
VARIABLES
  U
DEFINITIONS
  K
EQUATIONS
  U: DIV(K*GRAD(U)) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
  REGION 2
    K = 2
    START(0.2,0.2) LINE TO (0.4,0.2) TO (0.4,0.4) TO FINISH
END
