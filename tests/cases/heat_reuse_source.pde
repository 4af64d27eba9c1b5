{ A linear heat problem with a source that moves with the time, with the program's
  defaults: u_t = Laplace u + f on the unit square, u = 0 on the sides, with
    f = (1 + 2 pi^2 (1 + t)) sin(pi x) sin(pi y),
  whose solution from u0 = sin(pi x) sin(pi y) is u = (1 + t) sin(pi x) sin(pi y)
  (u_t = sin(pi x) sin(pi y) and Laplace u = -2 pi^2 u), so u(1/2, 1/2) = 1 + t. The
  default first-order TCENTER 2/3 holds it to about a per cent.
  The equation is linear with fixed coefficients: the run keeps its cell matrices, forms
  each step's residual by products and integrates only the source again. }
TITLE 'heat with a source in time, kept matrices'
VARIABLES
  U
DEFINITIONS
  EXACT = (1 + T)*SIN(PI*X)*SIN(PI*Y)
INITIAL VALUES
  U = SIN(PI*X)*SIN(PI*Y)
EQUATIONS
  U: DIV(GRAD(U)) + (1 + 2*PI^2*(1 + T))*SIN(PI*X)*SIN(PI*Y) = DT(U)
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
TIME 0 TO 0.1
PLOTS
  FOR T = 0.05 0.1
  SUMMARY EXPORT
    REPORT T AS 'time'
    REPORT VAL(U, 0.5, 0.5) AS 'centre'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)/INTEGRAL(EXACT^2)) AS 'relative L2 error'
END
