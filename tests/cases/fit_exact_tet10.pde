{ FIT of a function the basis holds gives that function back. On ten-node tetrahedra
  (the default order 2 in 3D) every quadratic is held exactly, so FIT(EXACT) of the
  quadratic EXACT = x^2 + xy + 2y^2 + z^2 - yz over the unit cube equals EXACT, as
  SAVE(EXACT) does; the L2 norms of their misfits are 0 up to the fit's solver tolerance
  (1e-6 relative). U solves Laplace U = 8 with
  U = EXACT on every side, so U = EXACT and FIT(U) = EXACT too. }
TITLE 'FIT of a quadratic on ten-node tetrahedra'
COORDINATES CARTESIAN3
VARIABLES
  U
DEFINITIONS
  EXACT = X^2 + X*Y + 2*Y^2 + Z^2 - Y*Z
EQUATIONS
  U: DIV(GRAD(U)) - 8 = 0
EXTRUSION
  SURFACE 'BOTTOM' Z = 0
  SURFACE 'TOP' Z = 1
BOUNDARIES
  SURFACE 'BOTTOM' VALUE(U) = EXACT
  SURFACE 'TOP' VALUE(U) = EXACT
  REGION 1
    START(0,0) VALUE(U) = EXACT LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT SQRT(INTEGRAL((FIT(EXACT) - EXACT)^2)) AS 'fit err'
    REPORT SQRT(INTEGRAL((FIT(U) - EXACT)^2)) AS 'fit u err'
    REPORT SQRT(INTEGRAL((SAVE(EXACT) - EXACT)^2)) AS 'save err'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)) AS 'solution err'
END
