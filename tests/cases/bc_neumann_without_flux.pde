{ A normal derivative for a variable whose equation has no flux of it: u = x + y holds no
  derivative of u, so no boundary flux can carry du/dn = 1. The analysis refuses the
  condition at its value (line 12, column 18), and the run ends with status 1. }
TITLE 'NEUMANN without a flux'
VARIABLES
  U
EQUATIONS
  U: U - X - Y = 0
BOUNDARIES
  REGION 1
    START(0,0) NATURAL(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1)
    NEUMANN(U) = 1 LINE TO FINISH
PLOTS
  CONTOUR(U)
END
