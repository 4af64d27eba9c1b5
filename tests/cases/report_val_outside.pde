{ VAL at a point outside the mesh: the value is 0 and the log warns, once for that
  point however often the report is made. Heat flow u_t = Laplace u on the unit square
  from u = x with u = x on the sides keeps u = x at every time, so VAL(U, 0.25, 0.5) =
  0.25 at each of the five summary times t = 0, 0.25, ..., 1; the point (2, 0.5) lies
  outside the square, so its report is 0 at each time, with one warning line naming it.
  The point (1.5, 0.5) of a second report warns once more. }
TITLE 'a point value outside the mesh'
VARIABLES
  U
INITIAL VALUES
  U = X
EQUATIONS
  U: DIV(GRAD(U)) = DT(U)
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = X LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
TIME 0 TO 1
PLOTS
  FOR T = 0 BY 0.25 TO 1
  SUMMARY EXPORT MERGE
    REPORT VAL(U, 0.25, 0.5) AS 'inside'
    REPORT VAL(U, 2, 0.5) AS 'outside'
    REPORT VAL(U*U, 1.5, 0.5) AS 'beyond'
END
