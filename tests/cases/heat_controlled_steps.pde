{ The heat equation with the default step control (and regridding): u_t = Laplace u on the
  unit square, u = 0 on the sides, from u0 = sin(pi x) sin(pi y), whose solution is
    u = exp(-2 pi^2 t) sin(pi x) sin(pi y),
  so u(1/2, 1/2) = exp(-2 pi^2 t): 0.372708 at t = 0.05 and 0.138911 at t = 0.1.
  At each plot time the summary holds the time, u(1/2, 1/2), the closed form evaluated by
  the program at that very time, and the relative L2 error, which the default first-order
  TCENTER 2/3 keeps to a few per cent (how close the step control holds it to ERRLIM is
  not checked here). }
TITLE 'heat, controlled steps'
VARIABLES
  U
DEFINITIONS
  EXACT = EXP(-2*PI^2*T)*SIN(PI*X)*SIN(PI*Y)
INITIAL VALUES
  U = SIN(PI*X)*SIN(PI*Y)
EQUATIONS
  U: DIV(GRAD(U)) = DT(U)
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
TIME 0 TO 0.1
PLOTS
  FOR T = 0.05 0.1
  SUMMARY EXPORT
    REPORT T AS 'time'
    REPORT VAL(U, 0.5, 0.5) AS 'centre'
    REPORT VAL(EXACT, 0.5, 0.5) AS 'closed form'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)/INTEGRAL(EXACT^2)) AS 'relative L2 error'
END
