{ The basis order is 1, 2 or 3 (SIMPLEX, QUADRATIC, CUBIC). ORDER = 7 is refused at its
  value, line 6 column 11, with the range, instead of failing later without a line; the
  run ends with status 1. }
TITLE 'an order beyond cubic'
SELECT
  ORDER = 7
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + 4 = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
END
