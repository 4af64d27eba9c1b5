{ ERRLIM is a relative error limit: a negative one means nothing. It is refused at its
  definition (line 6; the marker stands under the number, column 13) when the solve
  stage takes it up, before any solve: status 1, no "--DONE--" and no solver warnings. }
TITLE 'a negative error limit'
SELECT
  ERRLIM = -1
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + 4 = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
END
