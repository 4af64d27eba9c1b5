{ A refinement that stops at the node limit says so. Laplace's equation on the L-shaped
  domain with the corner singularity u = r^(2/3) sin(2/3 theta) as its boundary values
  (see staged_errlim_lshape.pde for the angle), an error limit of 1e-6 that the corner
  keeps out of reach, and a node limit of 400: the refiner splits no cell once the mesh
  has more than 400 live nodes, so the last grid has somewhat more than 400 nodes, the
  limit is not met, and the log and the status pad carry a NODE LIMIT line. As at the
  grid limit, the run itself ends normally. }
TITLE 'node limit'
SELECT
  NODELIMIT = 400
VARIABLES
  U
DEFINITIONS
  ERRLIM = 1e-6
  PHI = ATAN2(X + Y, X - Y)
  EXACT = (X^2 + Y^2)^(1/3) * SIN(2/3 * (PHI - PI/4))
EQUATIONS
  U: DIV(GRAD(U)) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = EXACT
    LINE TO (0,-1) TO (-1,-1) TO (-1,1) TO (1,1) TO (1,0) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT SQRT(INTEGRAL((U - EXACT)^2)) AS 'L2 error'
END
