{ A broken script: an arc through a middle point on the line of its ends. The three
  points (0,0), (1,0) and (2,0) lie on no circle, so the arc is refused at the ARC. }
TITLE 'collinear arc'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 ARC TO (1,0) TO (2,0) LINE TO (2,1) TO (0,1) TO FINISH
END
