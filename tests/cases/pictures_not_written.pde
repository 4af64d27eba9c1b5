{ A picture that cannot be written: a folder stands where the batch run would write the
  picture of its first plot, so that picture cannot replace it ("Is a directory"). The run
  says so in its log, with the file and the reason, and ends with exit status 1; the
  other plot's picture, the plot file and the table export are still written, the table
  holding u = x (harmonic and equal to its boundary values) to the iterative solve's
  tolerance (within 1e-6). }
TITLE 'A picture in the way'
VARIABLES
  u
EQUATIONS
  u: DIV(GRAD(u)) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(u) = x LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  CONTOUR(u)
  ELEVATION(u) FROM (0,0.5) TO (1,0.5)
  TABLE(u)
END
