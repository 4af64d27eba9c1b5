{ Boundary integrals over the faces of an extruded box: the base 0 < x < 2, 0 < y < 1
  (path 1, 'wall') with a core 0.5 < x < 1, 0.25 < y < 0.75 (region 2, path 2, 'corepath'),
  extruded from z = 0 ('BOTTOM') through z = 0.4 ('MIDDLE') to z = 1 ('TOP').
  U = x^2 + y^2 + z^2 solves DIV(GRAD(U)) = 6 with its own values on every outer face, and
  ten-node tetrahedra hold it exactly. Closed forms:
    the whole boundary: area 2 (2 + 1 + 2) = 10; the flux of grad U out of it equals the
    integral of the source, 6 x volume 2 = 12 (the divergence theorem);
    the named surfaces each have area 2; the flux through TOP (outward, +z) is
    2z * 2 = 4, through BOTTOM (outward, -z) 0, through the inner surface MIDDLE (upward,
    out of the layer below) 2 (0.4) 2 = 1.6;
    the side wall of path 1 has area 6 x 1 = 6 and the flux 2x (y z area 1) at x = 2
    plus 2y (x z area 2) at y = 1, 0 on the other two walls: 8;
    the side wall of the core's path has area 2 (0.5 + 0.5) x 1 = 2; the flux out of the
    core through it is the integral of d2U/dx2 + d2U/dy2 = 4 over the core, 4 x 0.25 = 1.
  A side wall is selected by the number of its base path or by its name. }
TITLE 'boundary integrals in 3D'
COORDINATES
  CARTESIAN3
VARIABLES
  U
DEFINITIONS
  EXACT = X^2 + Y^2 + Z^2
EQUATIONS
  U: DIV(GRAD(U)) = 6
EXTRUSION
  SURFACE 'BOTTOM' Z = 0
  LAYER 'LOWER'
  SURFACE 'MIDDLE' Z = 0.4
  LAYER 'UPPER'
  SURFACE 'TOP' Z = 1
BOUNDARIES
  SURFACE 1 VALUE(U) = EXACT
  SURFACE 3 VALUE(U) = EXACT
  REGION 1
    START 'wall' (0,0) VALUE(U) = EXACT
    LINE TO (2,0) TO (2,1) TO (0,1) TO FINISH
  REGION 'core'
    START 'corepath' (0.5,0.25)
    LINE TO (1,0.25) TO (1,0.75) TO (0.5,0.75) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT BINTEGRAL(1) AS 'area'
    REPORT BINTEGRAL(NORMAL(GRAD(U))) AS 'flux'
    REPORT INTEGRAL(6) AS 'source'
    REPORT BINTEGRAL(1, 'TOP') AS 'area top'
    REPORT BINTEGRAL(1, 'MIDDLE') AS 'area middle'
    REPORT BINTEGRAL(1, 'BOTTOM') AS 'area bottom'
    REPORT BINTEGRAL(NORMAL(GRAD(U)), 'TOP') AS 'flux top'
    REPORT BINTEGRAL(NORMAL(GRAD(U)), 'MIDDLE') AS 'flux middle'
    REPORT BINTEGRAL(NORMAL(GRAD(U)), 'BOTTOM') AS 'flux bottom'
    REPORT BINTEGRAL(1, 'wall') AS 'area wall'
    REPORT BINTEGRAL(1, 1) AS 'area 1'
    REPORT BINTEGRAL(NORMAL(GRAD(U)), 'wall') AS 'flux wall'
    REPORT BINTEGRAL(NORMAL(GRAD(U)), 1) AS 'flux 1'
    REPORT BINTEGRAL(1, 'corepath') AS 'area core'
    REPORT BINTEGRAL(NORMAL(GRAD(U)), 2) AS 'flux core'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)) AS 'L2 error'
END
