{ An integral over a region number a layered domain does not have: the base domain has
  two regions, extruded into two layers, so region 3 names nothing (the layer regions are
  not numbered by the script). A script error at the integral, not an integral over the
  cells of one region of one layer. }
TITLE 'an integral over a region a layered domain does not have'
COORDINATES CARTESIAN3
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) = 0
EXTRUSION
  SURFACE 'BOTTOM' Z = 0
  LAYER 'LOWER'
  SURFACE 'MIDDLE' Z = 0.4
  LAYER 'UPPER'
  SURFACE 'TOP' Z = 1
BOUNDARIES
  SURFACE 'BOTTOM' VALUE(U) = 0
  SURFACE 'TOP' VALUE(U) = 1
  REGION 1
    START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
  REGION 2
    START(0.25,0.25) LINE TO (0.75,0.25) TO (0.75,0.75) TO (0.25,0.75) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT INTEGRAL(U, 2) AS 'region 2'
    REPORT INTEGRAL(U, 3) AS 'region 3'
END
