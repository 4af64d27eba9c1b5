{ INTEGRAL and BINTEGRAL select a region or a boundary path alike by its number and by its
  name. Region 1 is the unit square (path 1, 'outer'); region 2, 'two', is the square
  0.25 < x, y < 0.5 inside it (path 2, 'sq', drawn counter-clockwise). U = x solves the
  equation with its own values on the outer sides. Closed forms:
    area of region 2 = 0.0625, of region 1 = 1 - 0.0625 = 0.9375, of both = 1;
    the integral of U over region 2 = 0.25 (0.5^2 - 0.25^2) / 2 = 0.0234375;
    the length of path 2 = 1, of path 1 = 4;
    around path 2, with the normal out of region 2 (the side the path keeps on its left),
    the integral of x (n . grad U) = the integral of x n_x = the area of region 2.
  The number may be any constant: N = 1 + 1 selects region 2 and path 2. }
TITLE 'integrals by number and by name'
VARIABLES
  U
DEFINITIONS
  N = 1 + 1
EQUATIONS
  U: DIV(GRAD(U)) = 0
BOUNDARIES
  REGION 1
    START 'outer' (0,0) VALUE(U) = X
    LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
  REGION 'two'
    START 'sq' (0.25,0.25)
    LINE TO (0.5,0.25) TO (0.5,0.5) TO (0.25,0.5) TO FINISH
PLOTS
  SUMMARY EXPORT
    REPORT INTEGRAL(1, 2) AS 'area 2'
    REPORT INTEGRAL(1, 'two') AS 'area two'
    REPORT INTEGRAL(1, N) AS 'area N'
    REPORT INTEGRAL(1, 1) AS 'area 1'
    REPORT INTEGRAL(1) AS 'area'
    REPORT INTEGRAL(U, 2) AS 'u 2'
    REPORT INTEGRAL(U, 'two') AS 'u two'
    REPORT BINTEGRAL(1, 2) AS 'length 2'
    REPORT BINTEGRAL(1, 'sq') AS 'length sq'
    REPORT BINTEGRAL(1, N) AS 'length N'
    REPORT BINTEGRAL(1, 1) AS 'length 1'
    REPORT BINTEGRAL(1, 'outer') AS 'length outer'
    REPORT BINTEGRAL(1) AS 'length'
    REPORT BINTEGRAL(X*NORMAL(GRAD(U)), 2) AS 'moment 2'
    REPORT BINTEGRAL(X*NORMAL(GRAD(U)), 'sq') AS 'moment sq'
END
