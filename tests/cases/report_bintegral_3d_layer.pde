{ A boundary integral of a layered domain over a layer: a layer is a volume, not a
  boundary, so the selection means nothing in 3D. A script error at the integral. }
TITLE 'a boundary integral over a layer'
COORDINATES
  CARTESIAN3
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) = 0
EXTRUSION
  SURFACE 'BOTTOM' Z = 0
  LAYER 'LOWER'
  SURFACE 'TOP' Z = 1
BOUNDARIES
  SURFACE 1 VALUE(U) = 0
  SURFACE 2 VALUE(U) = 1
  REGION 1
    START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT BINTEGRAL(NORMAL(GRAD(U)), 'TOP') AS 'flux top'
    REPORT BINTEGRAL(NORMAL(GRAD(U)), 'LOWER') AS 'flux lower'
END
