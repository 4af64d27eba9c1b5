{ The four lowest Dirichlet eigenvalues of -Laplace on the unit square, with the program's
  defaults (refinement to the default error limit). The closed form: the modes
  sin(i pi x) sin(j pi y) have the eigenvalues pi^2 (i^2 + j^2), so the first four are
  2 pi^2, 5 pi^2 (twice) and 8 pi^2. Linear elements bound them from above. The
  eigenvalue's terms are linear in U: their sources come from the mass matrix, and the
  modes are solved together with one factor of the system matrix per grid. }
TITLE 'eigenvalues of the square, mass matrix and factor'
SELECT
  MODES = 4
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + LAMBDA*U = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
END
