{ Reading an export back: Laplace u = 0 on the 2 x 1 rectangle with u = x^2 - y^2 + x y on
  its sides, so u = x^2 - y^2 + x y everywhere, held by the default quadratic basis (to
  the round-off of the mesh's coordinates); here written as
  a transfer file, read by a second script (transfer_reuse.pde) on a grid of its
  own: the transferred field W holds the closed form at points between the nodes of
  both meshes, and its integral over the domain is 2 (4/3 - 1/3) + 1 = 3. }
TITLE 'export transfer'
VARIABLES
  U
DEFINITIONS
  EXACT = X^2 - Y^2 + X*Y
EQUATIONS
  U: DIV(GRAD(U)) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = EXACT LINE TO (2,0) TO (2,1) TO (0,1) TO FINISH
PLOTS
  TRANSFER(U) FILE "export_transfer.xfr"
END
