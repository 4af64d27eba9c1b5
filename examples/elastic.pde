{ A thick-walled pipe under internal pressure: plane strain elasticity, a coupled system
  for the two displacements U (along X) and V (along Y). The pipe (steel: Young's modulus
  200000 MPa, Poisson's ratio 0.3) has inner radius 50 mm and outer radius 100 mm and
  holds a pressure of 100 MPa. A quarter of it is drawn: on its straight sides, symmetry
  holds the displacement normal to the side at 0 and leaves the tangential one free.
  Lame's solution: with C = P A^2/(B^2 - A^2), the radial stress is C (1 - B^2/R^2), the
  hoop stress C (1 + B^2/R^2), and the radial displacement
    (1 + NU)/E C ((1 - 2 NU) R + B^2/R):
  0.047667 mm at the bore and 0.030333 mm outside; the hoop stress is 166.67 MPa at the
  bore and 66.67 MPa outside, the radial stress -100 MPa at the bore and 0 outside. }
TITLE 'A thick-walled pipe under internal pressure'
SELECT
  ERRLIM = 1e-4                   ! the stresses, from derivatives, want a finer mesh
VARIABLES
  U   V                           ! displacements along X and Y, mm
DEFINITIONS
  E = 200000                      ! Young's modulus, MPa
  NU = 0.3                        ! Poisson's ratio
  P = 100                         ! internal pressure, MPa
  A = 50   B = 100                ! inner and outer radius, mm
  G = E/(2*(1 + NU))              ! shear modulus
  LAME = E*NU/((1 + NU)*(1 - 2*NU))               ! Lame's first constant
  SXX = (LAME + 2*G)*DX(U) + LAME*DY(V)           ! stresses, MPa
  SYY = LAME*DX(U) + (LAME + 2*G)*DY(V)
  SXY = G*(DY(U) + DX(V))
  R = SQRT(X^2 + Y^2)
  SRR = (X^2*SXX + 2*X*Y*SXY + Y^2*SYY)/R^2       ! radial stress
  STT = (Y^2*SXX - 2*X*Y*SXY + X^2*SYY)/R^2       ! hoop stress
  C = P*A^2/(B^2 - A^2)
  UR = (1 + NU)/E*C*((1 - 2*NU)*R + B^2/R)        ! Lame's radial displacement
  MAG = 200                       ! magnification of the displacements in the drawing
EQUATIONS                         ! the balance of forces along X and along Y
  U: DX(SXX) + DY(SXY) = 0
  V: DX(SXY) + DY(SYY) = 0
BOUNDARIES                        ! NATURAL gives the traction (force per area) on a side
  REGION 1 'PIPE'
    START(A,0)
    VALUE(V) = 0 NATURAL(U) = 0 LINE TO (B,0)            ! a symmetry side
    NATURAL(U) = 0 NATURAL(V) = 0 ARC(CENTER=0,0) ANGLE=90   ! the free outer surface
    VALUE(U) = 0 NATURAL(V) = 0 LINE TO (0,A)            ! the other symmetry side
    NATURAL(U) = P*X/R NATURAL(V) = P*Y/R                 ! the pressure on the bore
    ARC(CENTER=0,0) ANGLE=-90 TO FINISH
PLOTS
  GRID(X + MAG*U, Y + MAG*V) AS 'Deformed shape, displacements magnified 200 times'
  CONTOUR(STT) AS 'Hoop stress'
  ELEVATION(SRR, STT) FROM (A,0) TO (B,0) PRINT
  SUMMARY EXPORT
    REPORT VAL(U, A, 0) AS 'bore displacement'
    REPORT VAL(V, 0, B) AS 'outer displacement'
    REPORT VAL(STT, A, 0) AS 'bore hoop stress'
    REPORT SQRT(INTEGRAL((U - UR*X/R)^2 + (V - UR*Y/R)^2)/INTEGRAL(UR^2))
      AS 'relative L2 error'
END
