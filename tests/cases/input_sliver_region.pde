{ Region 2 is a rectangle 1 long and 1e-9 wide: at the default spacing (a tenth of the
  domain) no leg of the advancing front has room for a cell, so it yields none. Region 1,
  a unit square above it, meshes; the run still ends at the sliver (line 13, column 3,
  where its REGION stands) with status 1 and solves nothing. }
TITLE 'a sliver'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + 1 = 0
BOUNDARIES
  REGION 1
    START(0,2) VALUE(U)=0 LINE TO (1,2) TO (1,3) TO (0,3) TO FINISH
  REGION 2
    START(0,0) VALUE(U)=0 LINE TO (1,0) TO (1,1e-9) TO (0,1e-9) TO FINISH
END
