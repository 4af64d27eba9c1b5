{ The title of a grid plot (its AS text) heads the plot's legend as it heads the legend of
  every plot: above the rule of the legend, from where the rule starts (the check script
  says how the places are known). A grid plot has no levels, so nothing is written below
  the rule. The field is u = x (harmonic and equal to its boundary values), so the grid
  drawn at (x + u/2, y) is the unit square stretched to 1.5 across, a drawn plot: a frame
  on a mostly white page. }
TITLE 'A stretched square'
VARIABLES
  u
EQUATIONS
  u: DIV(GRAD(u)) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(u) = x LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  GRID(x + u/2, y) AS 'Stretched grid'
END
