{ Heat through a block of two layers. The unit square is extruded into a block from
  Z = 0 to 1: a lower layer of conductivity 1 up to Z = 0.4 and an upper layer of
  conductivity 4 above it. The base is held at 0, the top at a temperature that varies
  across it as COS(PI*X), and the sides are insulated. The temperature is COS(PI*X) F(Z),
  with F'' = PI^2 F in each layer: F = A SINH(PI Z) below, and above the continuation
  whose value and flux K F' match at the interface,
    F = A (K1/K2 COSH(PI H) SINH(PI (Z - H)) + SINH(PI H) COSH(PI (Z - H))),
  with A fixed by F(1) = 1: on the interface, at X = 0, the temperature is 0.2317. The
  slope of F is four times steeper below the interface than above it, so the contour
  lines bend where they cross it. A cut through the middle of the block, a contour on
  the interface and an elevation up through the block show it; the netCDF file holds the
  temperature on a grid of 21 x 21 x 21 points over the whole block. }
TITLE 'Heat through a block of two layers'
COORDINATES
  CARTESIAN3
SELECT
  CDFGRID = 21                    ! points along each side of the netCDF grid (51 unless set)
VARIABLES
  TEMP
DEFINITIONS
  K = 1                           ! conductivity (the upper layer sets its own)
  K1 = 1   K2 = 4                 ! the two conductivities, for the exact solution
  H = 0.4                         ! height of the interface
  A = 1/(K1/K2*COSH(PI*H)*SINH(PI*(1 - H)) + SINH(PI*H)*COSH(PI*(1 - H)))
  F = IF Z < H THEN A*SINH(PI*Z)
      ELSE A*(K1/K2*COSH(PI*H)*SINH(PI*(Z - H)) + SINH(PI*H)*COSH(PI*(Z - H)))
  EXACT = COS(PI*X)*F
EQUATIONS
  TEMP: DIV(K*GRAD(TEMP)) = 0
EXTRUSION                         ! the surfaces from the bottom up, and the layers between
  SURFACE 'BASE' Z = 0
  LAYER 'LOWER'
  SURFACE 'INTERFACE' Z = 0.4
  LAYER 'UPPER'
  SURFACE 'TOP' Z = 1
BOUNDARIES
  SURFACE 'BASE' VALUE(TEMP) = 0
  SURFACE 'TOP' VALUE(TEMP) = COS(PI*X)
  REGION 1 'BLOCK'                ! the sides: insulated, with no condition written
    LAYER 'UPPER' K = 4
    START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  CONTOUR(TEMP) ON Y = 0.5
  CONTOUR(TEMP) ON SURFACE 'INTERFACE'
  ELEVATION(TEMP, EXACT) FROM (0,0.5,0) TO (0,0.5,1)
  CDF(TEMP)                       ! a netCDF file beside the script: layers_01.cdf
  SUMMARY EXPORT
    REPORT VAL(TEMP, 0, 0.5, 0.4) AS 'interface temperature'
    REPORT SQRT(INTEGRAL((TEMP - EXACT)^2)/INTEGRAL(EXACT^2)) AS 'relative L2 error'
END
