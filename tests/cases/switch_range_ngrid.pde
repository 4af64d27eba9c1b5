{ NGRID is a 16-bit count of cells across the domain: 0 (the default) to 65535. A
  negative count is refused at its value, line 6, where "-5" starts in column 11; the run
  ends with status 1 before any mesh is made (no GRID line, no "--DONE--"). }
TITLE 'a negative NGRID'
SELECT
  NGRID = -5
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + 4 = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
END
