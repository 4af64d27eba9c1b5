{ A zero tangential derivative along a side whose value is left open, linear triangles
  refined to the default error limit. u = 2x - x^2 solves Laplace u = -2 with u = 0 on
  x = 0 and du/dy = 0 on y = 0 and y = 1 (NATURAL); on x = 1 it is constant (DTANGENTIAL
  = 0, the corners included) at a value no condition gives: the balance of the flux through
  that side settles it (du/dx = 0 there, so none flows). So
    u(1/2, 1/2) = 3/4, u(1, y) = 1 at every y, the integral of u = 2/3.
  The tied nodes of the side hold equal values to round-off, so u(1, 0.1) and u(1, 0.9)
  agree to 1e-9; the rest is the second-order accuracy of the adaptive linear run. }
TITLE 'DTANGENTIAL, P1'
SELECT
  ORDER = 1
VARIABLES
  U
DEFINITIONS
  EXACT = 2*X - X^2
EQUATIONS
  U: DIV(GRAD(U)) + 2 = 0
BOUNDARIES
  REGION 1
    START(0,0) NATURAL(U) = 0
    LINE TO (1,0) DTANGENTIAL(U) = 0
    LINE TO (1,1) NATURAL(U) = 0
    LINE TO (0,1) VALUE(U) = 0
    LINE TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U, 0.5, 0.5) AS 'centre'
    REPORT VAL(U, 1, 0.1) AS 'low'
    REPORT VAL(U, 1, 0.9) AS 'high'
    REPORT INTEGRAL(U) AS 'integral'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)) AS 'L2 error'
END
