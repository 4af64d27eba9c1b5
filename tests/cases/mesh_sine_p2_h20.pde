{ The sine problem at P2, NGRID = 20: u = sin(pi x / 2) sin(pi y / 2) solves
  -Laplace u = (pi^2 / 2) u on the unit square with u = 0 on x = 0 and y = 0 and no flux
  through x = 1 and y = 1 (cos(pi / 2) = 0). Six-node triangles converge to it at h^3 in
  L2; nothing in the mesh may hold the error up (a domain or midside nodes moved by a
  few parts in a million stop it near 2e-6). Uniform grids (REGRID = OFF) measure the
  order; ERRLIM = 1e-9 because the linear solves stop at OVERSHOOT x ERRLIM of the
  residual, and at the default that algebraic error would stand above the
  discretisation error of these grids. For the order check of mesh_sine_p2. }
TITLE 'sine problem, P2, NGRID 20'
SELECT
  NGRID = 20
  REGRID = OFF
  ERRLIM = 1e-9
VARIABLES
  U
DEFINITIONS
  EXACT = SIN(PI*X/2)*SIN(PI*Y/2)
EQUATIONS
  U: DIV(GRAD(U)) + PI^2/2*EXACT = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0)
    NATURAL(U) = 0 LINE TO (1,1) TO (0,1)
    VALUE(U) = 0 LINE TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT SQRT(INTEGRAL((U - EXACT)^2)) AS 'L2 error'
    REPORT VAL(U, 1, 1) AS 'corner'
END
