{ NATURAL, LOAD and NOBC, and a natural condition depending on the unknown (a Robin
  condition): Laplace u = 0 on the unit square, u = 0 on x = 0, no flux through y = 0
  (NATURAL) and y = 1 (LOAD, the same statement by its other name, on the right half;
  NOBC, no condition at all, which leaves the side free of flux, on the left half), and
  on x = 1 the outward flux du/dx = 3 (1 - u). The solution is u = a x with a = 3 (1 - a),
  a = 3/4:
    u(0.5, 0.5) = 0.375, u(1, 0.5) = 0.75, the integral of u = 0.375.
  Linear: exact up to round-off and the solver tolerance. }
TITLE 'Robin condition'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) = 0
BOUNDARIES
  REGION 1
    START(0,0) NATURAL(U) = 0 LINE TO (1,0)
    NATURAL(U) = 3*(1 - U) LINE TO (1,1)
    LOAD(U) = 0 LINE TO (0.5,1)
    NOBC(U) LINE TO (0,1)
    VALUE(U) = 0 LINE TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U, 0.5, 0.5) AS 'centre'
    REPORT VAL(U, 1, 0.5) AS 'side'
    REPORT INTEGRAL(U) AS 'integral'
    REPORT SQRT(INTEGRAL((U - 0.75*X)^2)) AS 'L2 error'
END
