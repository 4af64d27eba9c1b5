{ A square of side 1e-300: its area (1e-600) and the squared lengths the mesher forms are
  below the smallest double, so it cannot be meshed. The BOUNDARIES section (line 10,
  column 1) refuses it with the domain's size and the range that can be meshed, 1e-30 to
  1e30; status 1, no mesh and no solve. }
TITLE 'a domain too small to mesh'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + 1 = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U)=0 LINE TO (1e-300,0) TO (1e-300,1e-300) TO (0,1e-300) TO FINISH
END
