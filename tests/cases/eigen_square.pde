{ The Dirichlet eigenvalues of -Laplace on the unit square, pi^2 (i^2 + j^2): the first
  four are 2, 5, 5 and 8 times pi^2. MODES 4 at ORDER 1 (the linear basis makes every
  approximate eigenvalue an upper bound), refined from the first grid to the default
  error limit: each value is approached from above and ends within 0.1 per cent. The
  summary is printed per mode with its eigenvalue. }
TITLE 'eigenvalues of the square'
SELECT
  MODES = 4
  ORDER = 1
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + LAMBDA*U = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT LAMBDA AS 'lambda'
END
