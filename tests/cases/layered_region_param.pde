{ Two-layer conduction with the conductivity given for the whole region.
  The unit square is extruded from z = 0 to 1 (LOWER) and 1 to 2 (UPPER); U = 0 at the
  bottom and 1 at the top, the sides insulated, so U depends on z alone. The region says
  K = 2 over the global K = 1, so both layers have K = 2, and with the source 1,
  -2 U'' = 1 gives U = z - z^2/4:
    U(0.5) = 0.4375, U(1) = 0.75, U(1.5) = 0.9375, and the integral of K is 2 * 2 = 4.
  C is given three times: globally 1, in the region 3, in its upper layer 5, so C = 3
  below and 5 above (a layer's definition over the region's): its integral is 8. D = K*C
  is defined only globally and takes K and C of each layer: its integral is
  2*3 + 2*5 = 16. The default quadratic elements hold U exactly. }
TITLE 'two layers, region definition'
COORDINATES CARTESIAN3
VARIABLES
  U
DEFINITIONS
  K = 1
  C = 1
  D = K*C
  EXACT = Z - Z^2/4
EQUATIONS
  U: DIV(K*GRAD(U)) + 1 = 0
EXTRUSION
  SURFACE 'BOTTOM' Z = 0
  LAYER 'LOWER'
  SURFACE 'MIDDLE' Z = 1
  LAYER 'UPPER'
  SURFACE 'TOP' Z = 2
BOUNDARIES
  SURFACE 'BOTTOM' VALUE(U) = 0
  SURFACE 'TOP' VALUE(U) = 1
  REGION 1
    K = 2
    C = 3
    LAYER 'UPPER' C = 5
    START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U, 0.5, 0.5, 0.5) AS 'u1'
    REPORT VAL(U, 0.5, 0.5, 1) AS 'u2'
    REPORT VAL(U, 0.5, 0.5, 1.5) AS 'u3'
    REPORT INTEGRAL(K) AS 'intk'
    REPORT INTEGRAL(C) AS 'intc'
    REPORT INTEGRAL(D) AS 'intd'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)) AS 'err'
END
