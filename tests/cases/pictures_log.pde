{ A contour plot with logarithmic levels in a batch run. The field is u = 1 + 7x
  (harmonic and equal to its boundary values), from 1 to 8, less than a decade: the
  logarithmic levels are the digits of the first decade, and those inside the range are
  1, 2, ..., 8. The picture's legend lists these 8 levels in their colours, level i of 8
  in the ramp colour trunc((i - 1) * 32 / 8), and no other: 9, the first digit above the
  range, would stand for a line drawn nowhere. }
TITLE 'Logarithmic levels'
VARIABLES
  u
EQUATIONS
  u: DIV(GRAD(u)) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(u) = 1 + 7*x LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  CONTOUR(u) LOG
END
