{ A plate cooling from its edges, recorded over time: the history of the field and of twice
  the field at two points, and a summary of reports, both printed. ERRLIM 1e-2 on a finer
  start grid: the checks ask for a few per cent in time and a thousandth of the shape in
  space, and the default 1e-3 would hold the first-order default TCENTER to a thousandth of
  the field over the twelve e-folds of its decay, with some two thousand steps. }
TITLE 'Cooling plate'
SELECT
  ERRLIM = 1e-2
  NGRID = 20
COORDINATES
  CARTESIAN2
VARIABLES
  u
DEFINITIONS
  K = 1
INITIAL VALUES
  u = 1
EQUATIONS
  u: DT(u) = DIV(K*GRAD(u))
TIME 0 TO 1
BOUNDARIES
  REGION 1 'PLATE'
    START(0,0) VALUE(u) = 0 LINE TO (2,0) TO (2,1) TO (0,1) TO FINISH
PLOTS
  FOR T = 0 BY 0.5 TO 1
  SUMMARY('Totals') PRINT REPORT(t) AS 'time' REPORT(2*K) AS 'twice K' REPORT 'cooling'
HISTORIES
  HISTORY(u, 2*u) AT (0.5,0.5) (1.5,0.25) PRINT
END
