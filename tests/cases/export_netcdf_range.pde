{ The valid range of a netCDF export holds every value the file stores. Laplace u = 0 on
  the unit square with u = x/3 + y/7 on its sides, so u = x/3 + y/7 everywhere (linear:
  held by the elements up to round-off), exported with the closed form as single
  precision values. Neither 10/21, the largest value, nor most values near it are single
  precision numbers: the file stores each rounded to the nearest one, which may lie
  beyond the double it came from, so the range written must be that of the stored values
  (netcdf_field.py reads both back with python3-netcdf4 and checks that the valid_range
  holds every value, and each value the closed form to single precision). }
TITLE 'netcdf range'
VARIABLES
  U
DEFINITIONS
  EXACT = X/3 + Y/7
EQUATIONS
  U: DIV(GRAD(U)) = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = EXACT LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  CDF(U, EXACT)
END
