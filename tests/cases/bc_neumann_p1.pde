{ A normal derivative on one side, linear triangles refined to the default error limit.
  u = x^2 + x y + 2 y^2 solves Laplace u = 6 with du/dx = 2 + y on x = 1 (NEUMANN there)
  and its own values on the other sides:
    u(0.3, 0.7) = 1.28, the integral of u = 5/4.
  Linear elements are second order in L2: the adaptive run ends well inside 2e-3 of these
  (bc_natural_p1 gives the same flux by NATURAL and meets the same bounds). }
TITLE 'NEUMANN, P1'
SELECT
  ORDER = 1
VARIABLES
  U
DEFINITIONS
  EXACT = X^2 + X*Y + 2*Y^2
EQUATIONS
  U: DIV(GRAD(U)) - 6 = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = EXACT
    LINE TO (1,0) NEUMANN(U) = 2 + Y
    LINE TO (1,1) VALUE(U) = EXACT
    LINE TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U, 0.3, 0.7) AS 'u'
    REPORT INTEGRAL(U) AS 'integral'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)) AS 'L2 error'
END
