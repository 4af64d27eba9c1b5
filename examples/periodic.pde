{ The effective conductivity of a checkerboard. A plate of unit square tiles of two
  materials, of conductivities 1 and 4, laid as a checkerboard, conducts on the large
  scale like a uniform plate of conductivity SQRT(1*4) = 2: for a two-phase checkerboard
  in the plane the effective conductivity is exactly the geometric mean of the two.
  A mean temperature gradient of 1 is laid along X: the temperature is W - X, where the
  correction W repeats every two tiles along X (the cell's left and right sides are
  periodic) and is fixed to 0 at one corner. The lines Y = 0 and Y = 1 run through the
  middles of two rows of tiles, which mirror the pattern, so no heat crosses them: the
  cell [0,2] x [0,1] holds four half tiles. The mean heat flux along X over the cell is
  then the effective conductivity; by the mirror symmetry no heat flows across on the
  whole, and W takes the same values on the two periodic sides. }
TITLE 'The effective conductivity of a checkerboard'
VARIABLES
  W                               ! the periodic part of the temperature
DEFINITIONS
  K = 1                           ! conductivity (the dark tiles set their own)
  TEMP = W - X                    ! temperature: a mean gradient and its periodic correction
  FLUX = -K*GRAD(TEMP)            ! heat flux
EQUATIONS
  W: DIV(K*GRAD(TEMP)) = 0
BOUNDARIES
  REGION 1 'LIGHT'
    START(0,0) POINT VALUE(W) = 0 ! fixes the level of W, which the equation leaves free
    NATURAL(W) = 0 LINE TO (2,0)  ! a mirror line: no heat crosses it
    PERIODIC(X-2, Y) LINE TO (2,1)   ! this side is the image of the left side, X - 2 -> X
    NATURAL(W) = 0 LINE TO (0,1)  ! the other mirror line
    NOBC(W) LINE TO FINISH        ! the left side: its image carries the condition
  REGION 2 'DARK'                 ! the two dark half tiles, drawn over the light ones
    K = 4
    START(1,0) LINE TO (2,0) TO (2,0.5) TO (1,0.5) TO FINISH
  REGION 3 'DARK'
    K = 4
    START(0,0.5) LINE TO (1,0.5) TO (1,1) TO (0,1) TO FINISH
PLOTS
  CONTOUR(TEMP)
  CONTOUR(W) AS 'The periodic correction W'
  ELEVATION(TEMP) FROM (0,0.25) TO (2,0.25)
  SUMMARY EXPORT
    REPORT INTEGRAL(XCOMP(FLUX))/INTEGRAL(1) AS 'effective conductivity'
    REPORT INTEGRAL(YCOMP(FLUX)) AS 'cross flow'
    REPORT VAL(W, 0, 0.3) - VAL(W, 2, 0.3) AS 'periodic gap'
END
