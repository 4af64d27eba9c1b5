{ A run without a display and without -B (only -X): it goes on as a batch run, with the
  windows as records, draws its plots into the plot file and their pictures, writes its
  export and ends with exit status 0 (before, the plots found no window: "Bad View").
  Every file it writes is made with the user's umask, as the log is; the notes on words
  of one hash go to the debug file, not to the terminal. The field is u = x (harmonic and
  equal to its boundary values), which the table holds to the iterative solve's
  tolerance (within 1e-6). }
TITLE 'No display'
VARIABLES
  u
EQUATIONS
  u: DIV(GRAD(u)) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(u) = x LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  CONTOUR(u)
  TABLE(u)
END
