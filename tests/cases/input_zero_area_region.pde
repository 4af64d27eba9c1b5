{ A region whose path runs out along the x axis and back encloses no area, so no cell can
  be made in it. The mesh stage refuses it at the region (line 13, column 3, where REGION
  stands) with status 1; nothing reaches the solver, so no GRID line and no "--DONE--". }
TITLE 'a region without area'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + 1 = 0
BOUNDARIES
  { the path goes to (2,0) and back to its start along the same line }


  REGION 1
    START(0,0) VALUE(U)=0 LINE TO (1,0) TO (2,0) TO FINISH
END
