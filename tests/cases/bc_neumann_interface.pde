{ A normal derivative stated on the side two regions share: the condition holds through
  the flux of a side of the domain's outline, and x = 1 here has a region on either side.
  The analysis refuses it at the condition's value (line 15, column 18), and the run ends
  with status 1. }
TITLE 'NEUMANN between regions'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + 1 = 0
BOUNDARIES
  REGION 1
    START(1,0) LINE TO (1,1) VALUE(U) = 0 LINE TO (0,1) TO (0,0) TO FINISH
  REGION 2
    START(1,0) VALUE(U) = 0 LINE TO (2,0) TO (2,1) TO (1,1)
    NEUMANN(U) = 0
    LINE TO FINISH
PLOTS
  CONTOUR(U)
END
