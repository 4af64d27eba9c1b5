{ FIT of a function the basis holds gives that function back. On nine-node triangles
  (ORDER = 3) every quadratic is held exactly, so FIT(EXACT) of EXACT = x^2 + 3xy - y^2
  over the unit square equals EXACT, as SAVE(EXACT) does; the L2 norms of their misfits
  are 0 up to the fit's solver tolerance (1e-6 relative). U solves Laplace U = 0 with U = EXACT on the sides, so U = EXACT too. }
TITLE 'FIT of a quadratic on nine-node triangles'
SELECT
  ORDER = 3
VARIABLES
  U
DEFINITIONS
  EXACT = X^2 + 3*X*Y - Y^2
EQUATIONS
  U: DIV(GRAD(U)) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = EXACT LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT SQRT(INTEGRAL((FIT(EXACT) - EXACT)^2)) AS 'fit err'
    REPORT SQRT(INTEGRAL((FIT(U) - EXACT)^2)) AS 'fit u err'
    REPORT SQRT(INTEGRAL((SAVE(EXACT) - EXACT)^2)) AS 'save err'
END
