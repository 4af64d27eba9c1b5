{ A broken script: one side declared PERIODIC and another ANTIPERIODIC; a problem is
  one or the other. It is refused at the ANTIPERIODIC mapping. }
TITLE 'periodic and antiperiodic'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) PERIODIC(X-1,Y) LINE TO (1,1) VALUE(U) = 0 LINE TO (0,1) ANTIPERIODIC(X+1,Y) LINE TO FINISH
END
