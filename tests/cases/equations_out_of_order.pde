{ Tagged equations in another order than their variables: V's equation comes first. Each
  equation still holds the rows of its own variable, so each variable gets its own
  conditions: u with u = 0 on every side under -Laplace u = 8, v with v = 0 on x = 0 and no
  flux on the other sides under -Laplace v = 4:
    u(1/2, 1/2) = 8 * 0.0736713532815138 = 0.58937083 (the series of the unit load),
    v = 4x - 2x^2, v(1/2, 1/2) = 1.5. }
TITLE 'equations out of order'
SELECT
  ORDER = 2
VARIABLES
  U
  V
EQUATIONS
  V: DIV(GRAD(V)) + 4 = 0
  U: DIV(GRAD(U)) + 8 = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 NATURAL(V) = 0
    LINE TO (1,0) TO (1,1) TO (0,1) VALUE(V) = 0
    LINE TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U, 0.5, 0.5) AS 'u'
    REPORT VAL(V, 0.5, 0.5) AS 'v'
    REPORT SQRT(INTEGRAL((V - 4*X + 2*X^2)^2)) AS 'v error'
END
