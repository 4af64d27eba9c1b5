{ Curved boundaries of two more arc forms: a quarter of the annulus 1 < r < 2, its outer arc
  drawn through a middle point (ARC TO p TO q), its inner arc by its radius (RADIUS = -1:
  the clockwise arc from (0,1) to (1,0), about the origin). Laplace u = 0 with u = 0 on
  r = 1, u = 1 on r = 2 and no flux through the straight sides (the symmetry lines), with
  the defaults. The solution is u = ln(r) / ln 2:
    u at r = 1.5, 30 degrees: ln 1.5 / ln 2 = 0.5849625...
    the area = 3 pi / 4 }
TITLE 'quarter annulus'
VARIABLES
  U
DEFINITIONS
  R = SQRT(X^2 + Y^2)
  EXACT = LN(R)/LN(2)
EQUATIONS
  U: DIV(GRAD(U)) = 0
BOUNDARIES
  REGION 1
    START(1,0) NATURAL(U) = 0 LINE TO (2,0)
    VALUE(U) = 1 ARC TO (SQRT(2), SQRT(2)) TO (0,2)
    NATURAL(U) = 0 LINE TO (0,1)
    VALUE(U) = 0 ARC(RADIUS=-1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U, 1.5*COS(PI/6), 1.5*SIN(PI/6)) AS 'u'
    REPORT INTEGRAL(1) AS 'area'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)/INTEGRAL(EXACT^2)) AS 'relative L2 error'
END
