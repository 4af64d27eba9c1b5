{ A nonlinear step that its corrector cannot settle, with a step that may not be cut: the
  uniform decay u_t = -u^2 from u = 1 (no flux through the sides), in fixed steps of 1 with
  two corrector iterations (NRUPDATE 2). The first step solves u - 1 + (2/3) u^2 + 1/3 = 0
  (TCENTER 2/3) from the predictor u = 1 - 1 = 0 with the step matrix of the old state,
  1 + (4/3) 1 = 7/3: the first correction is (2/3) / (7/3) = 0.286, the residual at
  u = 0.286 is -0.327 and the second correction 0.140, half the first where the corrector
  asks for a hundredth (10 ERRLIM). FIXDT keeps the step from being cut, so the run cannot
  go on: it ends as a failed problem that says so (exit 1), with no plots. }
TITLE 'unsettled fixed step'
SELECT
  FIXDT
  NRUPDATE = 2
VARIABLES
  U
INITIAL VALUES
  U = 1
EQUATIONS
  U: DIV(GRAD(U)) - U^2 = DT(U)
BOUNDARIES
  REGION 1
    START(0,0) NATURAL(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
TIME 0 TO 4 BY 1
PLOTS
  FOR T = 4
  SUMMARY EXPORT REPORT VAL(U, 0.5, 0.5) AS 'u'
END
