{ A time run writes its plots and exports once per plot time. The heat problem
  u_t = Laplace u on the unit square from sin(pi x) sin(pi y), to t = 0.01; its solution is
  exp(-2 pi^2 t) sin(pi x) sin(pi y) (separation of variables). Each kind is listed at 0,
  0.005 and 0.01, the end of the run: a merged summary holds three blocks reporting those
  times, a summary without MERGE and a table write three files each, and the netCDF export
  three records at those times, rising, each following the closed form at its time to a
  hundredth of the peak. A merged summary listed at 0 and 0.004 gets a third block at the
  end, 0.01, which none of its times reached, and so does one without MERGE a third file.
  The times are the script's. }
TITLE 'plot times'
VARIABLES
  U
INITIAL VALUES
  U = SIN(PI*X)*SIN(PI*Y)
EQUATIONS
  U: DIV(GRAD(U)) = DT(U)
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
TIME 0 TO 0.01
PLOTS
  FOR T = 0 0.005 0.01
  SUMMARY('merged') EXPORT MERGE REPORT(T) AS 'at'
  SUMMARY('a file each') EXPORT REPORT(T) AS 'at'
  TABLE(U)
  CDF(U) FILE 'heat.cdf'
  FOR T = 0 0.004
  SUMMARY('merged, not listed at the end') EXPORT MERGE REPORT(T) AS 'at'
  SUMMARY('a file each, not listed at the end') EXPORT REPORT(T) AS 'at'
END
