{ The heat equation u_t = Laplace u on the unit square, u = 0 on the sides, from
  u0 = sin(pi x) sin(pi y): u = exp(-2 pi^2 t) u0. }
TITLE 'heat'
SELECT
  ORDER = @order@
  NGRID = @ngrid@
  @select@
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
TIME 0 TO @end@ @by@
@plots@
END
