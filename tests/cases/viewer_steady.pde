{ The plot file of a steady run whose exports come before and after its plots, read back by
  the viewer without a display. The plot records are numbered in script order, exports
  too: TABLE 1, CONTOUR 2, ELEVATION 3, TABLE 4. The file's one group holds the two drawn
  plots in the slots 2 and 3, which the header's count of 4 records allows; the viewer
  tells that group in one line with its two plots. The batch run's pictures carry the
  same numbers (_02, _03). The field is u = x (harmonic and equal to its boundary values),
  which the two tables hold on their grids to the iterative solve's tolerance (within
  1e-6). }
TITLE 'Exports around the plots'
VARIABLES
  u
EQUATIONS
  u: DIV(GRAD(u)) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(u) = x LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  TABLE(u)
  CONTOUR(u)
  ELEVATION(u) FROM (0,0.5) TO (1,0.5)
  TABLE(u + 1)
END
