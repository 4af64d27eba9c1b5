{ A staged error limit: each stage refines to its own ERRLIM. Laplace's equation on the
  L-shaped domain [-1,1]^2 without its quadrant x > 0, y < 0, with the corner singularity
      u = r^(2/3) sin(2/3 theta),   0 <= theta <= 3 pi/2,
  harmonic and zero on both sides of the re-entrant corner, given as its own boundary
  values. ATAN2 lies in [0, 2 pi); the angle is taken about the direction theta = 7 pi/4
  (the middle of the missing quadrant), phi = ATAN2(x + y, x - y) = theta + pi/4 - 2 pi k,
  so that its jump lies outside the domain and theta = phi - pi/4.
  Each stage must end with its RMS error estimate at or below its own limit, the summary
  reports the limit of its stage, and the true L2 error falls as the limit falls. }
TITLE 'staged error limit on an L'
VARIABLES
  U
DEFINITIONS
  ERRLIM = STAGED(3e-2, 3e-3, 3e-5)
  PHI = ATAN2(X + Y, X - Y)
  EXACT = (X^2 + Y^2)^(1/3) * SIN(2/3 * (PHI - PI/4))
EQUATIONS
  U: DIV(GRAD(U)) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = EXACT
    LINE TO (0,-1) TO (-1,-1) TO (-1,1) TO (1,1) TO (1,0) TO FINISH
PLOTS
  SUMMARY EXPORT MERGE
    REPORT STAGE AS 'stage'
    REPORT ERRLIM AS 'limit'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)) AS 'L2 error'
END
