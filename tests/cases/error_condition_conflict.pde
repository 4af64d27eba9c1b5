{ A broken script: two regions share the side x = 1 and each gives it a VALUE
  condition of its own (the same formula, but two conditions). The second is refused where
  the second region's path runs along the shared side. }
TITLE 'conflicting conditions'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = X LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
  REGION 2
    START(1,0) VALUE(U) = X LINE TO (2,0) TO (2,1) TO (1,1) TO FINISH
END
