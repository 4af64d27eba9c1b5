{ A contour plot marked EMF in a batch run, with SELECT WMF: besides its PNG picture the
  window is written as a PDF file (the old-style metafile), which must decode to the plot
  window's 640 x 480 (points). The field is u = x (harmonic, equal to its boundary values,
  and reproduced exactly by quadratic cells): 15 wanted intervals over 0 to 1 give the
  step 0.05 (1 / 22.5 = 0.044, rounded up to 5 times a power of ten) and the 21 levels 0,
  0.05, ..., 1, whose ramp colours the pictures show and no others. A surface plot marked
  EMF writes no metafile, only its PNG picture. }
TITLE 'Linear field'
SELECT
  WMF
VARIABLES
  u
EQUATIONS
  u: DIV(GRAD(u)) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(u) = x LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  CONTOUR(u) EMF
  SURFACE(u) EMF
END
