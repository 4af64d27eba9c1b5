{ The heat problem of time_tcenter.inc at ERRLIM 1e-3, TCENTER 1. }
TITLE 'heat, TCENTER 1, ERRLIM 1e-3'
SELECT
  ERRLIM = 1e-3
  TCENTER = 1
#INCLUDE 'time_tcenter.inc'
