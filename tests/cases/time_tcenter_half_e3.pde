{ The heat problem of time_tcenter.inc at ERRLIM 1e-3, TCENTER 0.5. }
TITLE 'heat, TCENTER 0.5, ERRLIM 1e-3'
SELECT
  ERRLIM = 1e-3
  TCENTER = 0.5
#INCLUDE 'time_tcenter.inc'
