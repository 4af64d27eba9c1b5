{ Two fields decaying as u_t = -u^2 from 1, without flux through the sides: both stay
  uniform; the theta scheme steps u_n to the root of u - u_n = -h (theta u^2 + (1 - theta) u_n^2).
  Large steps make large corrections, which refresh J and C in mid-step. A uniform field's
  range is ERRLIM times its mean: CHANGELIM lifts the clamp that range would set. }
TITLE 'decay'
SELECT
  ORDER = 1
  NGRID = 4
  REGRID = OFF
  FIXDT
  NRUPDATE = @nrupdate@
  CHANGELIM = 1e6
VARIABLES
  U
  V
INITIAL VALUES
  U = 1
  V = 1
EQUATIONS
  U: DIV(GRAD(U)) - U^2 = DT(U)
  V: DIV(GRAD(V)) - V^2 = DT(V)
BOUNDARIES
  REGION 1
    START(0,0) NATURAL(U) = 0 NATURAL(V) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
TIME 0 TO 4 BY @by@
END
