{ The heat problem of time_tcenter.inc at ERRLIM 1e-2, TCENTER 2/3 (the preset). }
TITLE 'heat, TCENTER 2/3, ERRLIM 1e-2'
SELECT
  ERRLIM = 1e-2
#INCLUDE 'time_tcenter.inc'
