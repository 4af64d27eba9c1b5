{ A nonlinear time run with the default step control: u_t = Laplace u - u^3 on the unit
  square from u = 1 with no flux through the sides. The field stays uniform and follows
  the ordinary equation u' = -u^3:
    u = 1 / sqrt(1 + 2 t): 1/sqrt 3 = 0.57735 at t = 1, 1/sqrt 5 = 0.44721 at t = 2.
  Each step solves its nonlinear system by Newton's method; the history at the centre
  follows the closed form within a per cent of its value (the default TCENTER 2/3 is
  first order), the summaries at t = 1 and 2 within 0.2 per cent, and the field stays
  uniform to the solver's tolerance. }
TITLE 'nonlinear decay'
VARIABLES
  U
INITIAL VALUES
  U = 1
EQUATIONS
  U: DIV(GRAD(U)) - U^3 = DT(U)
BOUNDARIES
  REGION 1
    START(0,0) NATURAL(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
TIME 0 TO 2
PLOTS
  FOR T = 1 2
  SUMMARY EXPORT
    REPORT T AS 'time'
    REPORT VAL(U, 0.3, 0.7) AS 'u'
    REPORT GLOBALMAX(U) - GLOBALMIN(U) AS 'spread'
HISTORIES
  HISTORY(U) AT (0.5, 0.5) PRINT
END
