{ Two-layer conduction with the conductivity of both layers given by LAYERED.
  The unit square is extruded from z = 0 to 1 (LOWER) and 1 to 2 (UPPER); U = 0 at the
  bottom and 1 at the top, the sides insulated, so U depends on z alone. The region says
  K = LAYERED(1, 2) as its only definition: K = 1 below and K = 2 above, over the
  global K = 5. The flux
  K dU/dz is the same in both layers: g1 = 2 g2 and g1 + g2 = 1 give the slopes
  g1 = 2/3, g2 = 1/3, so
    U = 2z/3 for z <= 1 and U = 2/3 + (z - 1)/3 above:
    U(0.5) = 1/3, U(1) = 2/3, U(1.5) = 5/6, and the integral of K over the box is
    1 + 2 = 3. The elements hold a piecewise-linear field exactly. }
TITLE 'two layers, LAYERED values alone'
COORDINATES CARTESIAN3
VARIABLES
  U
DEFINITIONS
  K = 5
  EXACT = IF Z < 1 THEN 2*Z/3 ELSE 2/3 + (Z - 1)/3
EQUATIONS
  U: DIV(K*GRAD(U)) = 0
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
    K = LAYERED(1, 2)
    START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U, 0.5, 0.5, 0.5) AS 'u1'
    REPORT VAL(U, 0.5, 0.5, 1) AS 'u2'
    REPORT VAL(U, 0.5, 0.5, 1.5) AS 'u3'
    REPORT INTEGRAL(K) AS 'intk'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)) AS 'err'
END
