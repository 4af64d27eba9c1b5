{ A time derivative of a SCALAR unknown in a field's equation: the SCALAR is one global
  value that is not stepped in time, so DT(S) is refused where it is written (line 12,
  column 29), with exit status 1 and no solution reported. }
TITLE 'a field equation with the time derivative of a SCALAR'
VARIABLES
  U
  SCALAR S
INITIAL VALUES
  U = X
  S = 1
EQUATIONS
  U: DIV(GRAD(U)) = DT(U) + DT(S)
  S: INTEGRAL(U) = 0.5
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = X LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
TIME 0 TO 1
PLOTS
  FOR T = 0 BY 0.5 TO 1
  SUMMARY EXPORT
    REPORT S AS 's'
END
