{ The modes of a drum with a hole: a membrane stretched between two circles of radius 1/2
  and 1, held at both, vibrates in modes U with DIV(GRAD(U)) + LAMBDA*U = 0, LAMBDA being
  the square of the mode's frequency (in units of the wave speed over the radius). In
  polar form a mode is (J_n(K R) Y_n(K/2) - J_n(K/2) Y_n(K R)) COS(n THETA), zero at
  R = 1/2, and zero at R = 1 when J_n(K/2) Y_n(K) = J_n(K) Y_n(K/2); LAMBDA = K^2. The
  lowest five are
    39.0133 (n = 0: the whole ring moves together),
    40.8725 twice (n = 1: two halves in opposite motion, at any angle),
    46.4285 twice (n = 2: four quarters).
  A contour of each mode shows its shape; the eigenvalues are listed at the end. }
TITLE 'Modes of a drum with a hole'
SELECT
  MODES = 5                       ! how many modes to find, from the lowest
VARIABLES
  U                               ! the mode's displacement
EQUATIONS
  U: DIV(GRAD(U)) + LAMBDA*U = 0
BOUNDARIES
  REGION 1 'MEMBRANE'
    START(1,0) VALUE(U) = 0       ! the outer rim
    ARC(CENTER=0,0) ANGLE=360 TO FINISH
    START(0.5,0) VALUE(U) = 0     ! the rim of the hole, drawn the other way round
    ARC(CENTER=0,0) ANGLE=-360 TO FINISH
PLOTS
  CONTOUR(U)
END
