{ A summary reports the problem as a whole: a field read outside an integral, an extreme
  or a point value has no value there. It is a script error at the field, found before
  anything is solved (no GRID line), not a value read from no cell. }
TITLE 'a field reported without a point'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = X
    LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT INTEGRAL(U) AS 'integral'
    REPORT 2*INTEGRAL(U) + DX(U) AS 'no point'
END
