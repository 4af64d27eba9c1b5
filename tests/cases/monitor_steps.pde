{ The monitors of a time run are drawn at every step. The heat equation u_t = Laplace u on
  the unit square, u = 0 on the sides, from sin(pi x) sin(pi y), with a monitor for every
  cycle and a plot at t = 0.005 and 0.01. The time records of the run draw a record of every
  cycle at the start (cycle 0) and after each step, and a record of times when the run has
  reached each time exactly, so the plot file holds a monitor picture per step of the log
  plus the start, each with its step's number and time, and the plot at 0.005 and 0.01 (the
  plot state draws the plots again at the end). HARDMONITOR (off by default) writes the
  monitors to the plot file: without it only the screen sees them. }
TITLE 'monitored decay'
SELECT
  HARDMONITOR = ON
VARIABLES
  U
INITIAL VALUES
  U = SIN(PI*X)*SIN(PI*Y)
EQUATIONS
  U: DIV(GRAD(U)) = DT(U)
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
TIME 0 TO 0.01
MONITORS
  FOR CYCLE = 1
  CONTOUR(U)
PLOTS
  FOR T = 0.005 0.01
  CONTOUR(U)
END
