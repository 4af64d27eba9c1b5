{ A painted contour plot in a batch run: the picture fills the plate with its bands, each
  cell and each band meeting its neighbours without a seam (no pixel of the painted area
  has white in it). The field is u = 0.02 + 0.96 x (harmonic and equal to its boundary
  values): 15 wanted intervals over 0.02 to 0.98 give the step 0.05 (0.96 / 22.5 = 0.043,
  rounded up to 5 times a power of ten), and the levels that enclose the range are 0,
  0.05, ..., 1, so 20 bands, band i of 20 in the ramp colour trunc((i - 1) * 32 / 20),
  and no other ramp colour. }
TITLE 'Painted bands'
VARIABLES
  u
EQUATIONS
  u: DIV(GRAD(u)) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(u) = 0.02 + 0.96*x LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  CONTOUR(u) PAINTED
END
