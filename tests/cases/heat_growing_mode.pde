{ A time run whose grid must change in mid-run: the source grows the mode
  S3 = sin(3 pi x) sin(3 pi y) from nothing on top of S1 = sin(pi x) sin(pi y):
    u = S1 + t S3 solves u_t = Laplace u + f with f = 2 pi^2 S1 + (1 + 18 pi^2 t) S3,
  u = 0 on the sides, u0 = S1. With the defaults the regrids after accepted steps coarsen
  the grid made for S1 where it is finer than the run needs, then refine it as S3 grows,
  each time carrying the time state to the new nodes.
  At t = 0.5 and 1: u(1/2, 1/2) = 1 + t (S1 = 1 and S3 = sin(3 pi/2)^2 = 1 there), and the
  relative L2 error stays below one per cent. }
TITLE 'growing mode'
VARIABLES
  U
DEFINITIONS
  S1 = SIN(PI*X)*SIN(PI*Y)
  S3 = SIN(3*PI*X)*SIN(3*PI*Y)
  EXACT = S1 + T*S3
  F = 2*PI^2*S1 + (1 + 18*PI^2*T)*S3
INITIAL VALUES
  U = S1
EQUATIONS
  U: DIV(GRAD(U)) + F = DT(U)
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
TIME 0 TO 1
PLOTS
  FOR T = 0.5 1
  SUMMARY EXPORT
    REPORT T AS 'time'
    REPORT VAL(U, 0.5, 0.5) AS 'centre'
    REPORT VAL(EXACT, 0.5, 0.5) AS 'closed form'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)/INTEGRAL(EXACT^2)) AS 'relative L2 error'
END
