{ Exports of a time run: the heat equation u_t = Laplace u on the unit square, u = 0 on
  the sides, from sin(pi x) sin(pi y), with the defaults, exported at t = 0.05 and 0.1.
  The solution is u = exp(-2 pi^2 t) sin(pi x) sin(pi y); the default first-order TCENTER
  keeps it within a few per cent of its peak exp(-2 pi^2 t):
  - the netCDF file holds a record per plot time (netcdf_field.py), each against the
    closed form at its own time to 5 per cent of the peak;
  - the TECPLOT file a zone per plot time with its time (tecplot_field.py), the same;
  - each TABLE file its time and the values, the same;
  - the transfer file, read by a second script (time_exports_reuse.pde), gives the peak
    at the centre and the integral (4/pi^2) exp(-2 pi^2 t) at t = 0.1, to 5 per cent. }
TITLE 'heat exports'
VARIABLES
  U
INITIAL VALUES
  U = SIN(PI*X)*SIN(PI*Y)
EQUATIONS
  U: DIV(GRAD(U)) = DT(U)
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
TIME 0 TO 0.1
PLOTS
  FOR T = 0.05 0.1
  CDF(U)
  TECPLOT(U)
  TABLE(U)
  TRANSFER(U) FILE "heat.xfr"
END
