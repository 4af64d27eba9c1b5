{ Steady heat flow past a disk of another material. An endless plate of conductivity 1
  carries a uniform flow of heat from left to right (its temperature falls by 1 per unit
  length), and a disk of radius 1/2 and conductivity 5 is set into it. The square
  [-1,1] x [-1,1] is cut out of the plate around the disk, so its sides are held at the
  temperature of the exact solution: inside the disk the temperature falls evenly, by
  2/(1 + 5) = 1/3 per unit length, so the disk carries a flux of 5/3; outside it is the
  plate's own field plus that of a line dipole at the centre. Across the rim the
  temperature and the heat flux normal to the rim are continuous while the temperature
  gradient jumps by the ratio of the conductivities: the elevation along the X axis shows
  the flux passing smoothly into the disk and the gradient dropping to a fifth of it. }
TITLE 'Heat flow past a disk of another material'
VARIABLES
  TEMP
DEFINITIONS
  K = 1                           ! conductivity of the plate (the disk sets its own)
  K1 = 1   K2 = 5                 ! the two conductivities, for the exact solution
  A = 0.5                         ! radius of the disk
  B = A^2*(K1 - K2)/(K1 + K2)     ! strength of the dipole the disk makes outside it
  R2 = X^2 + Y^2
  EXACT = IF R2 < A^2 THEN -2*K1/(K1 + K2)*X ELSE -X*(1 + B/R2)
  FLUX = -K*GRAD(TEMP)            ! heat flux
EQUATIONS
  TEMP: DIV(K*GRAD(TEMP)) = 0
BOUNDARIES
  REGION 1 'PLATE'
    START(-1,-1) VALUE(TEMP) = EXACT
    LINE TO (1,-1) TO (1,1) TO (-1,1) TO FINISH
  REGION 2 'DISK'                 ! drawn over the plate: the disk takes this part of it
    K = 5
    START(A,0) ARC(CENTER=0,0) ANGLE=360 TO FINISH
PLOTS
  CONTOUR(TEMP)
  VECTOR(FLUX)
  ELEVATION(XCOMP(FLUX), -DX(TEMP)) FROM (-1,0) TO (1,0) PRINT
  SUMMARY EXPORT
    REPORT VAL(TEMP, 0.25, 0.25) AS 'temperature in the disk'
    REPORT INTEGRAL(XCOMP(FLUX), 'DISK')/(PI*A^2) AS 'mean flux in the disk'
    REPORT SQRT(INTEGRAL((TEMP - EXACT)^2)/INTEGRAL(EXACT^2)) AS 'relative L2 error'
END
