{ Volume integrals of a layered domain by region and by layer. The unit square holds
  region 2, 'CORE', the square 0.25 < x, y < 0.75 (area 0.25); region 1, 'BOX', is the rest
  (area 0.75). It is extruded from z = 0 to 0.4 (layer 'LOWER') and 0.4 to 1 ('UPPER'), so
  a base region is a column through both layers and a layer is a slab through both
  regions. U = 0 at the bottom, 1 at the top, the sides insulated: U = z. Closed forms:
    the column of CORE: volume 0.25, the integral of U = 0.25 * 1/2 = 0.125;
    the column of BOX: volume 0.75;
    the whole box: volume 1;
    the layer LOWER: volume 0.4; UPPER: volume 0.6, the integral of U over UPPER =
    (1 - 0.4^2)/2 = 0.42, over the part of CORE in it 0.25 * 0.42 = 0.105 (by difference
    of the column and of LOWER, which are separate integrals).
  A region is selected alike by its number and by its name. }
TITLE 'volume integrals by region and by layer'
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
  REGION 'BOX'
    START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
  REGION 'CORE'
    START(0.25,0.25) LINE TO (0.75,0.25) TO (0.75,0.75) TO (0.25,0.75) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT INTEGRAL(1, 'CORE') AS 'vcore'
    REPORT INTEGRAL(1, 2) AS 'v2'
    REPORT INTEGRAL(U, 'CORE') AS 'ucore'
    REPORT INTEGRAL(1, 'BOX') AS 'vbox'
    REPORT INTEGRAL(1, 1) AS 'v1'
    REPORT INTEGRAL(1) AS 'vall'
    REPORT INTEGRAL(1, 'LOWER') AS 'vlower'
    REPORT INTEGRAL(1, 'UPPER') AS 'vupper'
    REPORT INTEGRAL(U, 'UPPER') AS 'uupper'
    REPORT SQRT(INTEGRAL((U - Z)^2)) AS 'err'
END
