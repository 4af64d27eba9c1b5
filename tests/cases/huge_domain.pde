{ A square of side 1e300: its area (1e600) overflows a double, so it cannot be meshed.
  The BOUNDARIES section (line 9, column 1) refuses it with its size and the range that
  can be meshed, 1e-30 to 1e30; status 1, no mesh and no solve. }
TITLE 'a domain too large to mesh'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + 1 = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U)=0 LINE TO (1e300,0) TO (1e300,1e300) TO (0,1e300) TO FINISH
END
