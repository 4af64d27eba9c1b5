{ A floating side in a time run: u_t = Laplace u on the unit square, u = 0 on x = 0, no
  flux through y = 0 and y = 1, and on x = 1 a zero tangential derivative (one value along
  the side, set by the balance of the flux through it, which the time terms enter too).
  The field stays one-dimensional, with u_x(1) = 0 by that balance:
    u = sin(pi x / 2) exp(-pi^2 t / 4); at T = 0.1 u(1, y) = exp(-pi^2 / 40) = 0.7813437
    and u(1/2, 1/2) = sin(pi / 4) exp(-pi^2 / 40) = 0.5524935.
  TCENTER 0.5 and ERRLIM 1e-4 keep the time error small (with the default weight the step
  controller leaves some per cent, as the README says): within 0.5 per cent. }
TITLE 'DTANGENTIAL in a time run'
SELECT
  TCENTER = 0.5
  ERRLIM = 1e-4
VARIABLES
  U
INITIAL VALUES
  U = SIN(PI*X/2)
EQUATIONS
  U: DIV(GRAD(U)) = DT(U)
BOUNDARIES
  REGION 1
    START(0,0) NATURAL(U) = 0
    LINE TO (1,0) DTANGENTIAL(U) = 0
    LINE TO (1,1) NATURAL(U) = 0
    LINE TO (0,1) VALUE(U) = 0
    LINE TO FINISH
TIME 0 TO 0.1
PLOTS
  FOR T = 0.1
  SUMMARY EXPORT
    REPORT VAL(U, 1, 0.3) AS 'side'
    REPORT VAL(U, 0.5, 0.5) AS 'mid'
END
