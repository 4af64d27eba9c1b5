{ The debug file quorvex.dbg of the folder the program starts in cannot be written: a
  directory of that name stands there. The program ends at once with status 1 and says
  which file, with its path, and why; no log is written. }
TITLE 'a debug file that cannot be written'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + 4 = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
END
