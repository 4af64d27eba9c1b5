{ The error estimate of an elastic body relates to the true error of its displacements as
  the estimate of Laplace's equation does, though the equations carry Young's modulus,
  200000 MPa. A quarter of a thick pipe under internal pressure in plane strain (inner
  radius A = 50, outer B = 100 mm, P = 100 MPa, E = 200000 MPa, NU = 0.3; symmetry holds
  the normal displacement at 0 on the straight sides) has Lame's solution: with
  C = P A^2/(B^2 - A^2) the radial displacement is (1 + NU)/E C ((1 - 2 NU) R + B^2/R).
  The run reports the true relative L2 error of the displacements against it; the log has
  the estimate (RMS ERR). REGRID is OFF so that both are taken on the one starting grid;
  the estimate must lie within a factor 3 of the true error (the sine mode of the unit
  square relates its estimate to its true error within a factor 0.5 to 5). }
TITLE 'error estimate of a pipe under pressure'
SELECT
  REGRID = OFF
VARIABLES
  U   V
DEFINITIONS
  E = 200000   NU = 0.3   P = 100   A = 50   B = 100
  G = E/(2*(1 + NU))
  LAME = E*NU/((1 + NU)*(1 - 2*NU))
  SXX = (LAME + 2*G)*DX(U) + LAME*DY(V)
  SYY = LAME*DX(U) + (LAME + 2*G)*DY(V)
  SXY = G*(DY(U) + DX(V))
  R = SQRT(X^2 + Y^2)
  C = P*A^2/(B^2 - A^2)
  UR = (1 + NU)/E*C*((1 - 2*NU)*R + B^2/R)
EQUATIONS
  U: DX(SXX) + DY(SXY) = 0
  V: DX(SXY) + DY(SYY) = 0
BOUNDARIES
  REGION 1
    START(A,0)
    VALUE(V) = 0 NATURAL(U) = 0 LINE TO (B,0)
    NATURAL(U) = 0 NATURAL(V) = 0 ARC(CENTER=0,0) ANGLE=90
    VALUE(U) = 0 NATURAL(V) = 0 LINE TO (0,A)
    NATURAL(U) = P*X/R NATURAL(V) = P*Y/R
    ARC(CENTER=0,0) ANGLE=-90 TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT SQRT(INTEGRAL((U - UR*X/R)^2 + (V - UR*Y/R)^2)/INTEGRAL(UR^2)) AS 'relative L2 error'
END
