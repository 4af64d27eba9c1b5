{ DIFF(f, U) in a reported value is the derivative of f by the unknown U at the point,
  the gradient of U held fixed (as it is in an ELEVATION or a CONTOUR of the same
  expression). On the unit square U = x (its own values on every side; the elements hold
  it exactly), so U_x = 1:
    DIFF(U^2, U) = 2U: VAL at (0.5, 0.25) = 1, INTEGRAL = 2 * 1/2 = 1;
    DIFF(U^3 + U*DX(U)^2, U) = 3U^2 + U_x^2: VAL at (0.3, 0.5) = 0.27 + 1 = 1.27,
      INTEGRAL = 3 * 1/3 + 1 = 2;
    DIFF(DX(U)^2, U) = 0 (the gradient is not U);
    DIFF(X*U, U) = x: INTEGRAL over region 2 (the square 0.5 < x, y < 1) =
      (1 - 1/4)/2 * 1/2 = 0.1875.
  The last report measures DIFF(U^2, U) - 2x in the L2 norm: 0. }
TITLE 'derivatives by an unknown in reported values'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = X
    LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
  REGION 2
    START(0.5,0.5) LINE TO (1,0.5) TO (1,1) TO (0.5,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(DIFF(U^2, U), 0.5, 0.25) AS 'd2'
    REPORT INTEGRAL(DIFF(U^2, U)) AS 'i2'
    REPORT VAL(DIFF(U^3 + U*DX(U)^2, U), 0.3, 0.5) AS 'd3'
    REPORT INTEGRAL(DIFF(U^3 + U*DX(U)^2, U)) AS 'i3'
    REPORT INTEGRAL(DIFF(DX(U)^2, U)) AS 'igrad'
    REPORT INTEGRAL(DIFF(X*U, U), 2) AS 'ix'
    REPORT SQRT(INTEGRAL((DIFF(U^2, U) - 2*X)^2)) AS 'err'
END
