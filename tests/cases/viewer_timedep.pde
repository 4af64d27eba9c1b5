{ The plot file of a time-dependent run whose exports come before and after its plots, read
  back by the viewer without a display: a group at each plot time, 0.01 and 0.02, and one
  at the end, 0.03, each with the contour plot (slot 2) and the history (slot 4; TABLE 1,
  CONTOUR 2, TABLE 3, HISTORY 4), told in a line with its step and time. The pictures
  carry the count of each plot's pictures (_02_1 to _02_3, _04_1 to _04_3). The error
  limit is raised from its default (1e-3) to keep the run short; the numbering does not
  depend on it. }
TITLE 'Cooling'
SELECT
  ERRLIM = 0.01
VARIABLES
  u
INITIAL VALUES
  u = 1
EQUATIONS
  u: DT(u) = DIV(GRAD(u))
TIME 0 TO 0.03
BOUNDARIES
  REGION 1
    START(0,0) VALUE(u) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  FOR T = 0.01 0.02
  TABLE(u)
  CONTOUR(u)
  TABLE(u)
HISTORIES
  HISTORY(u) AT (0.5,0.5)
END
