{ Poisson's problem -Laplace u = 4 on the unit square, u = 0 on the sides, refined to the
  default error limit. The centre value of the series solution,
    u(1/2, 1/2) = 4 * 0.0736713532815138 = 0.294685413126,
  and its maximum is the centre value; the table of u along the grid vanishes on the sides. }
TITLE 'Poisson on a square, adaptive'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + 4 = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U, 0.5, 0.5) AS 'centre'
    REPORT GLOBALMAX(U) AS 'max'
  TABLE(U) EXPORT
END
