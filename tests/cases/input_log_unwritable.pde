{ The log of this script cannot be written: a directory of its name stands where the log
  goes. The message names the log's path and the system's reason, on standard error since
  there is no log; the run ends with status 1 before anything is parsed. }
TITLE 'a log that cannot be written'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + 4 = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
END
