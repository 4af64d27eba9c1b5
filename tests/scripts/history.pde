{ A plate cooling from its edges, recorded over time: the history of the field and of twice
  the field at two points, and a summary of reports, both printed. }
TITLE 'Cooling plate'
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
