{ A FIFO stands where the plot file of this script goes. It must not be written into (a
  write to a FIFO nobody reads waits for ever) nor replaced: the run ends with status 1
  and a message naming the plot file and the reason, and the FIFO is left as it was. The
  run stops within its limit of 20 s. }
TITLE 'a plot file that is a FIFO'
VARIABLES
  u
EQUATIONS
  u: DIV(GRAD(u)) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(u) = x LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  CONTOUR(u)
END
