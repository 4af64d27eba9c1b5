{ The plot file of an eigenvalue run of two modes whose exports come before and after its
  plot, read back by the viewer without a display. With modes, plot p of mode m has the
  slot (p - 1) 2 + m and the eigenvalue list the slot after all of them: the contour (plot
  2 of TABLE 1, CONTOUR 2, TABLE 3) takes the slots 3 and 4, the list 3 x 2 + 1 = 7,
  which the header's 3 records and 2 modes allow. The one group holds these three frames
  and is told in a line with its modes; the pictures carry the slots (_03_1, _04_2, and
  _07 for the list). }
TITLE 'Modes'
SELECT
  MODES = 2
VARIABLES
  u
EQUATIONS
  u: DIV(GRAD(u)) + LAMBDA*u = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(u) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  TABLE(u)
  CONTOUR(u)
  TABLE(u)
END
