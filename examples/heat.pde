{ Steady heat flow in a square plate with a heated edge. }
TITLE 'Heat flow in a plate'
SELECT
  errlim = 1e-4
VARIABLES
  temp
DEFINITIONS
  k = 1
  source = 4
EQUATIONS
  div(k*grad(temp)) + source = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(temp) = 0
    LINE TO (1,0) TO (1,1)
    NATURAL(temp) = 0 LINE TO (0,1)
    VALUE(temp) = 1 LINE TO CLOSE
PLOTS
  CONTOUR(temp)
  ELEVATION(temp) FROM (0,0.5) TO (1,0.5)
END
