{ The heat problem of time_tcenter.inc at ERRLIM 1e-3, TCENTER 2/3 (the preset). }
TITLE 'heat, TCENTER 2/3, ERRLIM 1e-3'
SELECT
  ERRLIM = 1e-3
#INCLUDE 'time_tcenter.inc'
