{ A FIFO stands where the eigenvalue file of this script goes. Opened as a stream for
  writing, a FIFO nobody reads makes the writer wait for ever; replaced, it is lost. The
  run ends with status 1 and one execution error naming the file and the reason (not the
  same error again at every turn of the control loop), within its limit of 60 s, and the
  FIFO is left as it was. }
TITLE 'an eigenvalue file that is a FIFO'
SELECT
  MODES = 1
  ERRLIM = 0.01
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + LAMBDA*U = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
END
