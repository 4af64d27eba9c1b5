{ u = 1 + 2x - y under u_t = Laplace u with its own values on the sides: it stays as it is.
  Its step errors are 0, which holds the step where it starts. }
TITLE 'linear heat'
SELECT
  @select@
  ORDER = @order@
VARIABLES
  U
INITIAL VALUES
  U = 1 + 2*X - Y
EQUATIONS
  U: DIV(GRAD(U)) = DT(U)
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 1 + 2*X - Y LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
TIME 0 TO 0.1 BY 0.01
END
