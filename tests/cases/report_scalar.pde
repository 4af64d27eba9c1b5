{ A SCALAR unknown read directly. On the unit square, -U'' = S with U = 0 at y = 0 and
  y = 1 and no flux through x = 0 and x = 1 gives U = S y (1 - y) / 2, whose integral is
  S / 12; the constraint INTEGRAL(U) = 0.1 makes S = 1.2 exactly, and the largest U is
  S / 8 = 0.15. Six-node triangles hold U exactly. S is the same number wherever it is
  read: alone, in an expression, at a point, as an extreme and under an integral over the
  unit area. }
TITLE 'a SCALAR read by reports'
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
    REPORT(S)
    REPORT(S*1)
    REPORT S + 0*X AS 'sum'
    REPORT VAL(S, 0.5, 0.5) AS 'at centre'
    REPORT GLOBALMAX(S) AS 'max S'
    REPORT GLOBALMIN(S) AS 'min S'
    REPORT INTEGRAL(S) AS 'integral S'
    REPORT GLOBALMAX(U) AS 'max U'
END
