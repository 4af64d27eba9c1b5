{ Refinement keeps curved geometry: the unit disk (one arc of 360 degrees, 'wall') extruded
  from the bottom z = -0.2 y^2 to the top z = 1 + 0.2 x^2, with the manufactured solution
  U = z + exp(-40 ((x - 0.6)^2 + y^2 + (z - 0.5)^2)) held on every face; ERRLIM 1e-3 makes
  the run regrid three times around the peak, which lies 0.4 from the wall. Closed forms:
    the volume, the integral of the height 1 + 0.2 (x^2 + y^2) over the disk,
      pi + 0.2 (pi/4 + pi/4) = 1.1 pi;
    the area of the wall, the integral of the height over the unit circle,
      the integral of 1 + 0.2 over the angle = 2.4 pi.
  The first mesh follows the circle to about 1e-5 in both; the refined meshes must not lose
  more (new nodes of split cells stay on the curves and surfaces, and every cell that holds
  such a node is drawn curved). }
TITLE 'refined curved geometry'
SELECT
  ERRLIM = 1e-3
COORDINATES
  CARTESIAN3
VARIABLES
  U
DEFINITIONS
  EXACT = Z + EXP(-40*((X - 0.6)^2 + Y^2 + (Z - 0.5)^2))
EQUATIONS
  U: DIV(GRAD(U - EXACT)) = 0
EXTRUSION
  SURFACE 'BOTTOM' Z = -0.2*Y^2
  LAYER 'ONE'
  SURFACE 'TOP' Z = 1 + 0.2*X^2
BOUNDARIES
  SURFACE 'BOTTOM' VALUE(U) = EXACT
  SURFACE 'TOP' VALUE(U) = EXACT
  REGION 1
    START 'wall' (1,0) VALUE(U) = EXACT ARC(CENTER=0,0) ANGLE=360 TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT INTEGRAL(1) - 1.1*PI AS 'volume error'
    REPORT BINTEGRAL(1, 'wall') - 2.4*PI AS 'wall error'
END
