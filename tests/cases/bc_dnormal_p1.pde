{ A zero normal derivative on one side, linear triangles refined to the default error
  limit. u = 2x - x^2 solves Laplace u = -2 with u = 0 on x = 0, du/dx = 0 on x = 1
  (DNORMAL) and du/dy = 0 on y = 0 and y = 1 (NATURAL), so
    u(1/2, 1/2) = 3/4, u(1, y) = 1, the integral of u over the square = 1 - 1/3 = 2/3.
  Linear elements are second order in L2: the adaptive run ends well inside 2e-3 of these. }
TITLE 'DNORMAL, P1'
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
    LINE TO (1,0) DNORMAL(U) = 0
    LINE TO (1,1) NATURAL(U) = 0
    LINE TO (0,1) VALUE(U) = 0
    LINE TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U, 0.5, 0.5) AS 'centre'
    REPORT VAL(U, 1, 0.5) AS 'side'
    REPORT INTEGRAL(U) AS 'integral'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)) AS 'L2 error'
END
