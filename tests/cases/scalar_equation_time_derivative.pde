{ A SCALAR's equation holds at each time; a time derivative inside it (of the field U,
  under an integral) has no place there and is refused where it is written (line 12,
  column 15), with exit status 1 and no solution reported. }
TITLE 'a SCALAR equation with a time derivative'
VARIABLES
  U
  SCALAR S
INITIAL VALUES
  U = X
EQUATIONS
  U: DIV(GRAD(U)) + S = DT(U)
  S: INTEGRAL(DT(U)) = 1
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = X LINE TO (1,0) NATURAL(U) = 0 LINE TO (1,1) VALUE(U) = X
    LINE TO (0,1) NATURAL(U) = 0 LINE TO FINISH
TIME 0 TO 1
PLOTS
  FOR T = 0 BY 0.5 TO 1
  SUMMARY EXPORT
    REPORT S AS 's'
END
