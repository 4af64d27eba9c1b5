{ The Dirichlet eigenvalues of -Laplace on the unit square, ORDER 2 on the uniform grid
  NGRID = 20. The exact values are pi^2 (i^2 + j^2): 2 pi^2, 5 pi^2 (twice) and 8 pi^2. A
  conforming discretisation of the square as drawn gives every one of them from above
  (the Rayleigh quotient is minimised over a subspace of H^1_0 of the square), however
  close the grid brings them; on this grid the first lies about 5e-5 above 2 pi^2, less
  than a domain grown by a few parts in a million would take off it. One grid
  (REGRID = OFF) keeps the run short; ERRLIM = 1e-7 ends the subspace passes well below
  that discretisation error. }
TITLE 'eigenvalues of the square, order 2'
SELECT
  MODES = 4
  ORDER = 2
  NGRID = 20
  REGRID = OFF
  ERRLIM = 1e-7
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + LAMBDA*U = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
END
