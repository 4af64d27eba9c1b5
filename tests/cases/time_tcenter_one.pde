{ The time controller at TCENTER 1 (backward Euler): the heat problem of time_tcenter.inc at
  ERRLIM 1e-4 here and 1e-3 and 1e-2 in time_tcenter_one_e3 and _e2. At each the largest
  error at the end, relative to the solution's maximum exp(-2 pi^2 t) there, is within
  10 ERRLIM, and the number of steps falls as ERRLIM grows. }
TITLE 'heat, TCENTER 1, ERRLIM 1e-4'
SELECT
  ERRLIM = 1e-4
  TCENTER = 1
#INCLUDE 'time_tcenter.inc'
