{ A FEATURE carrying a condition inside a region: the line x = 1 across the 2 x 1
  rectangle, drawn as a feature with NATURAL(U) = 1, is a line source of strength 1.
  Laplace u = 0 elsewhere, u = 0 on x = 0 and x = 2, no flux through the top and bottom:
  the tent u = x/2 left of the line and (2 - x)/2 right of it, as when the line is the
  interface of two regions (interface_line_source):
    u(0.5, 0.5) = 0.25, u(1, 0.5) = 0.5, u(1.5, 0.3) = 0.25.
  Linear pieces: exact up to round-off and the solver tolerance. }
TITLE 'line source on a feature'
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) = 0
BOUNDARIES
  REGION 1
    START(0,0) NATURAL(U) = 0 LINE TO (2,0)
    VALUE(U) = 0 LINE TO (2,1)
    NATURAL(U) = 0 LINE TO (0,1)
    VALUE(U) = 0 LINE TO FINISH
  FEATURE
    START(1,0) NATURAL(U) = 1 LINE TO (1,1)
PLOTS
  SUMMARY EXPORT
    REPORT VAL(U, 0.5, 0.5) AS 'left'
    REPORT VAL(U, 1, 0.5) AS 'line'
    REPORT VAL(U, 1.5, 0.3) AS 'right'
END
