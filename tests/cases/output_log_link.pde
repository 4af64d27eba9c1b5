{ A symbolic link to this script stands where the log of this script goes. Writing the log
  through it would destroy the script; replacing it would put the log where the link does
  not say. The run ends with status 1 before anything is parsed, the message on standard
  error naming the log's path and the reason; the link is still a link and the script is
  whole. }
TITLE 'a log that is a link to the script'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + 4 = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
END
