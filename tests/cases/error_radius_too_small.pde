{ A broken script: an arc of radius 0.1 between points 1 apart; no such circle
  exists. It is refused at the ARC, like every other arc that cannot be drawn. }
TITLE 'radius too small'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) ARC(RADIUS=0.1) TO (1,1) LINE TO (0,1) TO FINISH
END
