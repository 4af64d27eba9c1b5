{ A SCALAR unknown is one global value whose equation holds at every time; it is not
  stepped in time, so a time derivative of it (here S' = -S, an ordinary differential
  equation beside the field) is refused where it is written: line 14, column 6, with
  exit status 1 and no solution reported. }
TITLE 'a SCALAR with a time derivative'
VARIABLES
  U
  SCALAR S
INITIAL VALUES
  U = X
  S = 1
EQUATIONS
  U: DIV(GRAD(U)) = DT(U)
  S: DT(S) = -S
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = X LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
TIME 0 TO 1
PLOTS
  FOR T = 0 BY 0.5 TO 1
  SUMMARY EXPORT
    REPORT S AS 's'
END
