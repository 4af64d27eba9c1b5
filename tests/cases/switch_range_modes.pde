{ MODES is a 16-bit count whose subspace holds eight more vectors, so it takes 0 to
  65527. 100000 is refused at its value (line 7, column 11) instead of being stored as
  its low 16 bits; the run ends with status 1 and solves nothing. }
TITLE 'too many modes'
SELECT
  REGRID = OFF
  MODES = 100000
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + LAMBDA*U = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
END
