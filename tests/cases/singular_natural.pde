{ -Laplace u = 1 with a zero normal flux all round has no solution: the divergence theorem
  makes the flux out of the square equal to the source's integral, 1, not 0. The system has
  no VALUE condition and no constraint, and its solve leaves a residual no smaller than its
  right side (it reported u = -1.5e14 before). The run ends with the execution error that
  says so, status 1, and neither the summary nor "--DONE--". }
TITLE 'sources that do not balance'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + 1 = 0
BOUNDARIES
  REGION 1
    START(0,0) NATURAL(U)=0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U,0.5,0.5) AS 'centre'
END
