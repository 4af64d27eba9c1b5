{ An equation without a time term in a time-dependent problem is measured as in a steady
  solve. U follows heat flow from u = x with u = x on the sides, so u = x at every time; V
  has no time term, -Laplace V = 2 with V = 0 on y = 0 and y = 1 and no flux through x = 0
  and x = 1, so V = y (1 - y) at every time after the start. Six-node triangles hold both
  fields exactly, so the Galerkin measure (SELECT GALERKIN_ERROR, which the case turns on:
  the time runs measure by curvature by default) finds no error and the run keeps its
  first grid at every step. A measure that weights V's rows as timed ones, theta times
  the new state with no old state beside it, leaves (1 - theta) = 1/3 of V's source in
  every row; ERRLIM 1e-5, which the case sets, is small enough that such a measure
  refines the grid. }
TITLE 'an equation without a time term, by the Galerkin measure'
SELECT
  GALERKIN_ERROR = ON
  ERRLIM = 1e-5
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
