{ A time run starts from its initial values as resolved: with the defaults (ORDER 2,
  SMOOTHINIT and REGRID on, ERRLIM 1e-3) the initial refinement judges the values after the
  smoothing of the edge nodes, so the history at t = 0 holds u0 = sin(pi x) sin(pi y) at
  each point within ERRLIM of its range, 1: 1/2 at (1/4, 1/4), 1 at the centre and
  sin(0.3 pi) sin(0.7 pi) = 0.65451 at (0.3, 0.7). The problem is the heat equation
  u_t = Laplace u with u = 0 on the sides, run for a moment. }
TITLE 'initial history'
VARIABLES
  U
INITIAL VALUES
  U = SIN(PI*X)*SIN(PI*Y)
EQUATIONS
  U: DIV(GRAD(U)) = DT(U)
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
TIME 0 TO 0.001
HISTORIES
  HISTORY(U) AT (0.25, 0.25) (0.5, 0.5) (0.3, 0.7) PRINT
END
