{ A heat problem with the terms the kept residual must reproduce: a source that moves with
  the time, a source fixed in time, convection, and an affine flux condition beside the
  value condition. }
TITLE 'heat terms'
SELECT
  ORDER = @order@
  NGRID = @ngrid@
  @select@
VARIABLES
  U
INITIAL VALUES
  U = SIN(PI*X)*SIN(PI*Y)
EQUATIONS
  U: DIV(GRAD(U)) - @convection@ + @source@ = DT(U)
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) NATURAL(U) = 1 - U LINE TO (1,1) VALUE(U) = 0 LINE TO (0,1) TO FINISH
TIME 0 TO @end@ @by@
END
