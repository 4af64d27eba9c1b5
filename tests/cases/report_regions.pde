{ Reports of a summary over regions and the whole domain: Poisson's problem -Laplace u = 4
  on the 2 x 1 rectangle (region 'left', with the region 'right' laid over its half
  x > 1), u = 2 - (x - 1)^2 - (y - 1/2)^2 on the sides, which is the solution everywhere
  (held by the default quadratic basis).
    VAL(U, 0.5, 0.25) = 2 - 0.25 - 0.0625 = 1.6875
    VAL of an expression of u: VAL(2*U + X, 1.5, 0.75) = 2 (2 - 0.25 - 0.0625) + 1.5 = 4.875
    INTEGRAL(U) = 4 - 2/3 - 2/12 = 19/6; INTEGRAL(U, 'left') = 2 - 1/3 - 1/12 = 19/12
    GLOBALMAX(U) = 2 at (1, 1/2); GLOBALMIN(U) = 2 - 1 - 1/4 = 0.75 at the corners
    a report without AS is labelled by its expression; a text report prints its text;
    reports combine: VAL(U,1,0.5) - GLOBALMIN(U) = 1.25. }
TITLE 'reports over regions'
VARIABLES
  U
DEFINITIONS
  EXACT = 2 - (X - 1)^2 - (Y - 0.5)^2
EQUATIONS
  U: DIV(GRAD(U)) + 4 = 0
BOUNDARIES
  REGION 1 'left'
    START(0,0) VALUE(U) = EXACT LINE TO (2,0) TO (2,1) TO (0,1) TO FINISH
  REGION 2 'right'
    START(1,0) LINE TO (2,0) TO (2,1) TO (1,1) TO FINISH
PLOTS
  SUMMARY('Reports') EXPORT
    REPORT VAL(U, 0.5, 0.25) AS 'value'
    REPORT VAL(2*U + X, 1.5, 0.75) AS 'expression'
    REPORT INTEGRAL(U) AS 'integral'
    REPORT INTEGRAL(U, 'left') AS 'left integral'
    REPORT INTEGRAL(U, 'right') AS 'right integral'
    REPORT GLOBALMAX(U) AS 'max'
    REPORT GLOBALMIN(U) AS 'min'
    REPORT 'a line of text'
    REPORT(VAL(U, 1, 0.5))
    REPORT VAL(U, 1, 0.5) - GLOBALMIN(U) AS 'difference'
END
