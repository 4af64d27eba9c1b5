{ The report forms of the grammar in one summary: texts, values with and without labels
  (a string or a name), and every kind of primary a report may hold, each against its
  closed form. The quadratic patch on six-node triangles, u = x^2 + x y + 2 y^2 with
  Laplace u = 6 on the unit square ('plate', path 'rim'), holds u exactly:
    u(0.3, 0.7) = 1.28, |grad u| there = sqrt(1.3^2 + 3.1^2) = sqrt(11.3);
    the integral of u = 5/4, of du/dx = 2x + y: 3/2; the flux of grad u out of the square
    = 6 (the divergence theorem), the tangential one 0; the length of the rim 4;
    the largest u is 4 at (1, 1), the smallest 0 at (0, 0); the largest du/dx is 3.
  Functions of constants by their tables: sin 1 = 0.8414709848, J0(1) = 0.7651976866,
  Gamma(5) = 24, Ei(1) = 1.8951178164, E2(1) = 0.1484955068, erf(1/2) = 0.5204998778;
  URAMP(1, -1) = 1 / (1 - (-1)) = 1/2, UPULSE(1, -1) = 1. ERRLIM is set for the check of
  its own value. }
TITLE 'report forms'
SELECT
  ERRLIM = 1e-3
VARIABLES
  U
DEFINITIONS
  K = 2
  F(A) = A^2 + 1
  ARR = ARRAY(1, 4, 9)
  EXACT = X^2 + X*Y + 2*Y^2
EQUATIONS
  U: DIV(GRAD(U)) = 6
BOUNDARIES
  REGION 'plate'
    START 'rim' (0,0) VALUE(U) = EXACT
    LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT 'a text'
    REPORT('a text in parentheses')
    REPORT 3 AS three
    REPORT 2.5
    REPORT ON AS 'on'
    REPORT OFF AS 'off'
    REPORT K AS 'parameter'
    REPORT F(3) AS 'function'
    REPORT ARR(2) AS 'array'
    REPORT ERRLIM AS 'errlim'
    REPORT -K^2 + 3*(K - 1)/2 AS 'arithmetic'
    REPORT (IF K > 1 THEN 10 ELSE 20) AS 'if'
    REPORT SIN(1) AS 'sin'
    REPORT BESSJ(0, 1) AS 'j0'
    REPORT GAMMAF(5) AS 'gamma'
    REPORT EXPINT(1) AS 'ei'
    REPORT EXPINT(2, 1) AS 'e2'
    REPORT ERF(0.5) AS 'erf'
    REPORT MAX(1, 2) + MIN(1, 2) AS 'maxmin'
    REPORT MOD(7, 3) AS 'mod'
    REPORT ATAN2(1, 1) AS 'atan2'
    REPORT URAMP(1, -1) AS 'uramp'
    REPORT UPULSE(1, -1) AS 'upulse'
    REPORT DOT(VECTOR(1, 2), VECTOR(3, 4)) AS 'dot'
    REPORT CROSS(VECTOR(1, 0), VECTOR(0, 1)) AS 'cross'
    REPORT XCOMP(VECTOR(5, 6)) AS 'xcomp'
    REPORT MAGNITUDE(VECTOR(3, 4)) AS 'magnitude'
    REPORT PASSIVE(3) AS 'passive'
    REPORT INTEGRAL(U) AS 'integral'
    REPORT INTEGRAL(DX(U)) AS 'integral dx'
    REPORT INTEGRAL(U, 1) AS 'integral 1'
    REPORT INTEGRAL(U, 'plate') AS 'integral plate'
    REPORT INTEGRAL(FIT(U)) AS 'integral fit'
    REPORT BINTEGRAL(1, 'rim') AS 'rim'
    REPORT BINTEGRAL(NORMAL(GRAD(U))) AS 'flux'
    REPORT BINTEGRAL(TANGENTIAL(GRAD(U))) AS 'tangential'
    REPORT GLOBALMAX(U) AS 'max'
    REPORT GLOBALMIN(U) AS 'min'
    REPORT GLOBALMAX_X(U) + GLOBALMAX_Y(U) AS 'max at'
    REPORT GLOBALMAX(DX(U)) AS 'max dx'
    REPORT VAL(U, 0.3, 0.7) AS 'val'
    REPORT VAL(FIT(U), 0.3, 0.7) AS 'val fit'
    REPORT VAL(SAVE(U), 0.3, 0.7) AS 'val save'
    REPORT VAL(MAGNITUDE(GRAD(U)), 0.3, 0.7) AS 'val gradient'
    REPORT VAL(DEL2(U), 0.5, 0.5) AS 'val del2'
    REPORT VAL(X, 0.3, 0.7) AS 'val x'
    REPORT VAL(INTEGRAL(U), 0.3, 0.7) AS 'val integral'
    REPORT INTEGRAL(VAL(U, 0.3, 0.7)) AS 'integral of a point value'
    REPORT F(VAL(U, 0.3, 0.7)) AS 'function of a point value'
END
