{ A plate cooling from its edges, recorded over time: u_t = div(K grad u), K = 1, on the
  2 x 1 plate from u = 1 with u = 0 on its sides, with the step control. The
  series solution is
    u = sum over odd m, n of 16 / (pi^2 m n) sin(m pi x / 2) sin(n pi y)
        exp(-pi^2 (m^2/4 + n^2) t).
  The history of u and of 2u at (0.5, 0.5) and (1.5, 0.25) is printed with a time for the
  start and for every step, from 0 to 1: u(0) = 1, 2u is twice u, u within 3 per cent of
  the series while t <= 0.1 (the default first-order TCENTER slows the decay a little),
  from t = 0.5 to 1 the decay at the rate pi^2 (1/4 + 1) of the first mode within 5 per
  cent, whose shape makes the ratio of the two points sqrt 2 at t = 1
  (history_cooling.py). The summary prints its reports at each plot time: the time,
  2 K = 2 and a text. ERRLIM 1e-2 on a finer start grid (NGRID 20): the checks ask for a
  few per cent in time and a thousandth of the shape in space, and the default 1e-3 would
  hold the first-order default TCENTER to a thousandth of the field over the twelve
  e-folds of its decay, with some two thousand steps. }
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
