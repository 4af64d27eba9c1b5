{ The centre estimate of a time step relates to the true error alike in the plane and in
  space. The sine mode of the unit cube, u = sin(pi x) sin(pi y) sin(pi z), is the steady
  state of u_t = Laplace u + 3 pi^2 u with u = 0 on the boundary (this script), that of
  the unit square, sin(pi x) sin(pi y), of u_t = Laplace u + 2 pi^2 u
  (estimate_time_cube_square.pde); both start from it at ORDER 2 and run until the
  discrete solution has settled (the slowest mode decays as exp(-3 pi^2 t), or faster),
  so that the error left is that of the grid in space. Each reports its true relative L2
  error against the closed form; the log's last step has the estimate (RMS ERR).
  CENTER_ERROR is on to take the centre estimate of the steps (the time default is the
  curvature one) and REGRID is off so that both are taken on the starting grids. Each
  estimate must be of the size of its true error (within a factor 0.5 to 5) and the
  ratio of the two in space within a factor 3 of that in the plane, as for the steady
  estimates of the same grids. }
TITLE 'sine mode of the cube in time'
COORDINATES
  CARTESIAN3
SELECT
  ORDER = 2
  NGRID = 4
  REGRID = OFF
  CENTER_ERROR = ON
VARIABLES
  U
DEFINITIONS
  EXACT = SIN(PI*X)*SIN(PI*Y)*SIN(PI*Z)
INITIAL VALUES
  U = EXACT
EQUATIONS
  U: DT(U) = DIV(GRAD(U)) + 3*PI^2*EXACT
EXTRUSION
  SURFACE 'BOTTOM' Z = 0
  LAYER 'ONE'
  SURFACE 'TOP' Z = 1
BOUNDARIES
  SURFACE 'BOTTOM' VALUE(U) = 0
  SURFACE 'TOP' VALUE(U) = 0
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
TIME 0 TO 0.5
PLOTS
  FOR T = ENDTIME
  SUMMARY EXPORT
    REPORT SQRT(INTEGRAL((U - EXACT)^2)/INTEGRAL(EXACT^2)) AS 'relative L2 error'
END
