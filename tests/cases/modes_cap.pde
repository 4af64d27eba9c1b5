{ Thirty modes asked of a mesh with nine free unknowns. NGRID 2 puts two boundary nodes
  per side (8 boundary vertices) and fills the unit square with 8 triangles; by Euler's
  formula that is 9 vertices and 16 edges, so the quadratic basis has 25 nodes, 16 on the
  boundary under VALUE(U) = 0 and 9 free. The run lowers MODES to 9 with a warning and
  reports 9 eigenvalues. The exact eigenvalues of -Laplace u = lambda u on the unit square
  are pi^2 (j^2 + k^2): 2pi^2 = 19.74, 5pi^2 twice, 8pi^2, 10pi^2 twice, 13pi^2 twice,
  17pi^2; a conforming Galerkin approximation never lies below them (the min-max
  principle), so each reported value is at least the exact one of its rank, and the
  lowest is within 5 % of 2pi^2 (quadratic cells of side 1/2). }
TITLE 'more modes than unknowns'
SELECT
  MODES = 30
  NGRID = 2
  REGRID = OFF  { the count of free unknowns is that of the first mesh }
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + LAMBDA*U = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U)=0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
END
