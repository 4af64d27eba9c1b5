{ A reaction whose full Newton steps overshoot far from its root u = 1: the line search
  must shorten them. }
TITLE 'arctangent'
SELECT
  REGRID = OFF
  CHANGELIM = 1000
VARIABLES
  U
INITIAL VALUES
  U = 1 + 10*SIN(PI*X)*SIN(PI*Y)
EQUATIONS
  U: 1e-5*DIV(GRAD(U)) - ARCTAN(U - 1) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 1 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
END
