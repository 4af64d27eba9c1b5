{ Layered extrusion between curved surfaces.
  The unit square is extruded from the bottom z = -0.2 y^2 to the top z = 1 + 0.3 x^2.
  U = Z is held on both surfaces, the sides are insulated (the normal derivative of Z
  vanishes there), DIV(GRAD(U)) = 0: the solution is U = Z, which the elements hold
  exactly on any mesh. Closed forms:
    the volume, the integral of the height 1 + 0.3 x^2 + 0.2 y^2 over the square,
      1 + 0.1 + 0.2/3 = 7/6;
    the area of the top, the integral of sqrt(1 + (0.6 x)^2) over the square,
      (sqrt(1.36) + asinh(0.6)/0.6)/2; of the bottom, with 0.4 y,
      (sqrt(1.16) + asinh(0.4)/0.4)/2;
    the flux of GRAD(U) = (0, 0, 1) out through the top is the top's projection on the
    plane, 1; through the bottom -1. }
TITLE 'curved surfaces'
COORDINATES
  CARTESIAN3
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) = 0
EXTRUSION
  SURFACE 'BOTTOM' Z = -0.2*Y^2
  LAYER 'ONE'
  SURFACE 'TOP' Z = 1 + 0.3*X^2
BOUNDARIES
  SURFACE 'BOTTOM' VALUE(U) = Z
  SURFACE 'TOP' VALUE(U) = Z
  REGION 1
    START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT INTEGRAL(1) AS 'volume'
    REPORT BINTEGRAL(1, 'TOP') AS 'area top'
    REPORT BINTEGRAL(1, 'BOTTOM') AS 'area bottom'
    REPORT BINTEGRAL(NORMAL(GRAD(U)), 'TOP') AS 'flux top'
    REPORT BINTEGRAL(NORMAL(GRAD(U)), 'BOTTOM') AS 'flux bottom'
    REPORT INTEGRAL(1) - 7/6 AS 'volume error'
    REPORT BINTEGRAL(1, 'TOP') - (SQRT(1.36) + LN(0.6 + SQRT(1.36))/0.6)/2 AS 'top error'
    REPORT BINTEGRAL(1, 'BOTTOM') - (SQRT(1.16) + LN(0.4 + SQRT(1.16))/0.4)/2 AS 'bottom error'
    REPORT VAL(U, 0.9, 0.5, 1.2) AS 'u'
    REPORT SQRT(INTEGRAL((U - Z)^2)) AS 'L2 error'
END
