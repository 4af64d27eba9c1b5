{ The plot file of a run of two stages whose exports come before and after its plot, read
  back by the viewer without a display: one group per stage, each with the contour plot in
  slot 2 (TABLE 1, CONTOUR 2, TABLE 3), told in a line with its stage. The pictures of the
  contour carry the stage (_02_1, _02_2). The field is u = STAGE x (harmonic and equal to
  its boundary values), which the first table holds at each stage and the second shows as
  0, to the iterative solve's tolerance (within 1e-6). }
TITLE 'Stages'
SELECT
  STAGES = 2
VARIABLES
  u
EQUATIONS
  u: DIV(GRAD(u)) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(u) = STAGE*x LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  TABLE(u)
  CONTOUR(u)
  TABLE(u - STAGE*x)
END
