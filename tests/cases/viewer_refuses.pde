{ The viewer without a display on files it cannot show: a plot file that is not there is
  "Can't open file" with its name, and a file that is no plot file (this script: its
  first bytes read as a header give no plot count that fits its next bytes) is "GARBLED
  PLOTFILE"; each ends the viewer with exit status 1. The run itself draws nothing. }
TITLE 'Nothing to show'
VARIABLES
  u
EQUATIONS
  u: DIV(GRAD(u)) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(u) = x LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
END
