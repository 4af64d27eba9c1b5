{ A broken script: a parameter read from a table file that does not exist. It is
  refused at the file name. }
TITLE 'missing table'
VARIABLES
  U
DEFINITIONS
  K = TABLE('absent.tbl')
EQUATIONS
  U: DIV(K*GRAD(U)) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
END
