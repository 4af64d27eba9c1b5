{ Steady heat flow in a square plate: the left edge is held hot, the right edge cold,
  the top and bottom are insulated, and the plate makes heat of its own. }
TITLE 'Heat flow in a plate'
SELECT
  ERRLIM = 1e-4
COORDINATES
  CARTESIAN2
VARIABLES
  TEMP
DEFINITIONS
  K = 1                   ! conductivity
  SOURCE = 4              ! heat made per unit area
  FLUX = -K*GRAD(TEMP)
EQUATIONS
  TEMP: DIV(K*GRAD(TEMP)) + SOURCE = 0
BOUNDARIES
  REGION 1 'PLATE'
    START (0,0)
    NATURAL(TEMP) = 0
    LINE TO (1,0)
    VALUE(TEMP) = 0
    LINE TO (1,1)
    NATURAL(TEMP) = 0
    LINE TO (0,1)
    VALUE(TEMP) = 1
    LINE TO FINISH
PLOTS
  CONTOUR(TEMP)
  VECTOR(FLUX)
  ELEVATION(TEMP) FROM (0,0.5) TO (1,0.5)
END
