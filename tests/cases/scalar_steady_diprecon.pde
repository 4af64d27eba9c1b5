{ A SCALAR unknown solved with the diagonal preconditioner (SELECT DIPRECON, which the
  case turns on because the fault it checks is that preconditioner's: the SCALAR's row has
  no diagonal). On the unit square, -U'' = S with U = 0 at y = 0 and y = 1 and no flux
  through x = 0 and x = 1 gives U = S y (1 - y) / 2, whose integral is S / 12; the
  equation INTEGRAL(U) = 0.1 makes S = 1.2 exactly, and U(1/2, 1/2) = S / 8 = 0.15.
  Six-node triangles hold U exactly. }
TITLE 'a SCALAR with the diagonal preconditioner'
SELECT
  DIPRECON = ON
VARIABLES
  U
  SCALAR S
EQUATIONS
  U: DIV(GRAD(U)) + S = 0
  S: INTEGRAL(U) = 0.1
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0
    LINE TO (1,0) NATURAL(U) = 0
    LINE TO (1,1) VALUE(U) = 0
    LINE TO (0,1) NATURAL(U) = 0
    LINE TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT S AS 's'
    REPORT INTEGRAL(U) AS 'integral'
    REPORT VAL(U, 0.5, 0.5) AS 'centre'
    REPORT SQRT(INTEGRAL((U - 0.6*Y*(1 - Y))^2)) AS 'misfit'
END
