{ A bar heated from within whose conductivity grows with its temperature. The bar's
  square cross-section [0,1] x [0,1] makes heat evenly (an electric current through it,
  say) and its surface is held at temperature 0. The conductivity K = 1 + BETA*TEMP
  depends on the unknown, so the equation is nonlinear: Quorvex solves it by Newton's
  method, starting from TEMP = 0.
  The answer is known through the Kirchhoff transform: PHI = TEMP + BETA*TEMP^2/2 (the
  integral of K over the temperature) satisfies the linear equation
  DIV(GRAD(PHI)) + SOURCE = 0 with PHI = 0 on the sides, so PHI is also the temperature
  the bar would reach if its conductivity stayed 1. Its centre value is
  SOURCE * 0.0736713532815 (the series solution on the unit square), so the centre
  temperature is (SQRT(1 + 2*BETA*PHI) - 1)/BETA = 0.8128, against 1.473 at constant
  conductivity. All the heat made, SOURCE per unit area, leaves through the sides. }
TITLE 'A heated bar with a temperature-dependent conductivity'
SELECT
  ERRLIM = 3e-5                   ! the heat leaving, from derivatives, wants a finer mesh
VARIABLES
  TEMP
DEFINITIONS
  BETA = 2                        ! how fast the conductivity grows with temperature
  K = 1 + BETA*TEMP               ! conductivity
  SOURCE = 20                     ! heat made per unit area
  FLUX = -K*GRAD(TEMP)            ! heat flux
  PHI = TEMP + BETA*TEMP^2/2      ! the Kirchhoff transform of the temperature
EQUATIONS
  TEMP: DIV(K*GRAD(TEMP)) + SOURCE = 0
BOUNDARIES
  REGION 1 'BAR'
    START(0,0) VALUE(TEMP) = 0
    LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  CONTOUR(TEMP)
  CONTOUR(K) AS 'Conductivity'
  ELEVATION(TEMP, PHI) FROM (0,0.5) TO (1,0.5)
  SUMMARY EXPORT
    REPORT VAL(TEMP, 0.5, 0.5) AS 'centre temperature'
    REPORT VAL(PHI, 0.5, 0.5) AS 'centre PHI'
    REPORT BINTEGRAL(NORMAL(FLUX)) AS 'heat leaving'
END
