{ Shear angles in degrees: the unit square extruded from z = 0 to 1 with XSHEAR = 45 and
  YSHEAR = 30, so a point at height z moves by z tan 45 = z in x and z tan 30 = z/sqrt(3)
  in y; the top face is the unit square shifted by (1, 1/sqrt(3)). U = X held on every face
  solves DIV(GRAD(U)) = 0 exactly. On the flat top the integrals of x and y are
    the integral of x + 1 over the square = 1.5, of y + 1/sqrt(3) = 0.5 + 1/sqrt(3),
  and the sheared box keeps the volume 1. The faces are planes and the integrands linear,
  so the integrals hold to round-off; a degree converted with a shortened constant missed
  them by 4.7e-8 and 2.1e-8. }
TITLE 'sheared box'
COORDINATES
  CARTESIAN3
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) = 0
EXTRUSION
  SURFACE 'BOTTOM' Z = 0
  LAYER 'ONE'
  SURFACE 'TOP' Z = 1
  XSHEAR = 45
  YSHEAR = 30
BOUNDARIES
  SURFACE 'BOTTOM' VALUE(U) = X
  SURFACE 'TOP' VALUE(U) = X
  REGION 1
    START(0,0) VALUE(U) = X LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT INTEGRAL(1) - 1 AS 'volume error'
    REPORT BINTEGRAL(X, 'TOP') - 1.5 AS 'top x error'
    REPORT BINTEGRAL(Y, 'TOP') - (0.5 + 1/SQRT(3)) AS 'top y error'
    REPORT SQRT(INTEGRAL((U - X)^2)) AS 'L2 error'
END
