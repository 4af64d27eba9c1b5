{ The lowest Dirichlet eigenvalue of -Laplace on the unit disk (an arc boundary) is the
  square of the first zero of the Bessel function J0, j01 = 2.404825557695773:
    lambda = 5.783185962946784.
  MODES 1 at ORDER 1: the inscribed polygon of the linear cells and the linear basis both
  raise it, so it is approached from above; refined to the default error limit it ends
  within 0.1 per cent. }
TITLE 'eigenvalue of the disk'
SELECT
  MODES = 1
  ORDER = 1
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + LAMBDA*U = 0
BOUNDARIES
  REGION 1
    START(1,0) VALUE(U) = 0 ARC(CENTER=0,0) ANGLE=360 TO FINISH
END
