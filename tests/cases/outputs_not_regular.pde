{ Output names where something other than a regular file stands. Before the run a FIFO
  stands where the picture of the first plot goes, a symbolic link to a file that does not
  exist where the second goes, a link to this script where the third goes, and a FIFO
  where the last export goes. None of them may be replaced or written through: each of
  the three pictures is a log line with the file and the reason, the export is refused
  with its file and reason, the run ends with exit status 1, and afterwards the FIFOs are
  still FIFOs, the links still links, the missing file still missing and this script
  whole. What is written over nothing (the fourth picture, the first table) is written as
  always, the table holding u = x (harmonic and equal to its boundary values) to the
  iterative solve's tolerance (within 1e-6). }
TITLE 'Outputs that are not regular files'
VARIABLES
  u
EQUATIONS
  u: DIV(GRAD(u)) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(u) = x LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  CONTOUR(u)
  SURFACE(u)
  ELEVATION(u) FROM (0,0.5) TO (1,0.5)
  CONTOUR(u) AS 'written'
  TABLE(u) FILE 'good.tbl'
  TABLE(u) FILE 'pipe.tbl'
END
