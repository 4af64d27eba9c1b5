{ An equation without a time term in a time-dependent problem holds at every step. U
  follows heat flow from u = x with u = x on the sides, so u = x at every time; V has no
  time term, -Laplace V = 2 with V = 0 on y = 0 and y = 1 and no flux through x = 0 and
  x = 1, so V = y (1 - y) at every time after the start: V(0.5, 0.5) = 0.25 and the
  integral of V is 1/6 (six-node triangles hold both fields exactly). }
TITLE 'an equation without a time term in a time-dependent problem'
VARIABLES
  U
  V
INITIAL VALUES
  U = X
  V = 0
EQUATIONS
  U: DIV(GRAD(U)) = DT(U)
  V: DIV(GRAD(V)) + 2 = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = X VALUE(V) = 0
    LINE TO (1,0) NATURAL(V) = 0
    LINE TO (1,1) VALUE(V) = 0
    LINE TO (0,1) NATURAL(V) = 0
    LINE TO FINISH
TIME 0 TO 1
PLOTS
  FOR T = 0 BY 0.5 TO 1
  SUMMARY EXPORT MERGE
    REPORT T AS 'time'
    REPORT VAL(V, 0.5, 0.5) AS 'centre'
    REPORT INTEGRAL(V) AS 'integral'
    REPORT SQRT(INTEGRAL((V - Y*(1 - Y))^2)) AS 'vmisfit'
    REPORT SQRT(INTEGRAL((U - X)^2)) AS 'umisfit'
END
