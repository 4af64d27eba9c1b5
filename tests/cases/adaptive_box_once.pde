{ The second script of the case adaptive_box: its problem on the first grid alone. }
TITLE 'block, one grid'
COORDINATES
  CARTESIAN3
SELECT
  ERRLIM = 5e-4
  REGRID = OFF
VARIABLES
  U
DEFINITIONS
  EXACT = 64*X*(1 - X)*Y*(1 - Y)*Z*(1 - Z)
  F = -(DXX(EXACT) + DYY(EXACT) + DZZ(EXACT))
EQUATIONS
  U: DIV(GRAD(U)) + F = 0
EXTRUSION
  Z = 0, 1
BOUNDARIES
  SURFACE 1 VALUE(U) = 0
  SURFACE 2 VALUE(U) = 0
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT SQRT(INTEGRAL((U - EXACT)^2)) AS 'L2 error'
END
