{ The debug file quorvex.dbg of the folder the program starts in is a symbolic link to a
  file that does not exist. It must not be followed (which would make that file) nor
  replaced: the program ends at once with status 1 and says which file, with its path,
  and why; no log is written, and the link is left as it was. }
TITLE 'a debug file that is a link'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + 4 = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
END
