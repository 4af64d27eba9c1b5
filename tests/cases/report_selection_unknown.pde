{ An integral over a region number the domain does not have: two regions, so region 3
  names nothing. A script error at the integral, not an integral over no cells (0). }
TITLE 'an integral over a region that is not there'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = X
    LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
  REGION 2
    START(0.25,0.25) LINE TO (0.5,0.25) TO (0.5,0.5) TO (0.25,0.5) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT INTEGRAL(U, 2) AS 'region 2'
    REPORT INTEGRAL(U, 3) AS 'region 3'
END
