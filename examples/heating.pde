{ A wall heated suddenly on one face. A wall of thickness 1, drawn as a 1 x 0.5 strip of
  it insulated at top and bottom, starts at temperature 0; from time 0 on, its left face
  is held at 1 while its right face is insulated. The heat soaks in; the series solution
  of the heat equation is
    TEMP = 1 - sum over n >= 0 of 4/((2n+1) PI) SIN(L X) EXP(-L^2 T),  L = (2n+1) PI/2,
  so the insulated face warms last and slowest, to 1 - (4/PI) EXP(-PI^2/4) = 0.892 at
  T = 1. The histories follow a point inside the wall and one on its insulated face; the
  elevations show the temperature through the wall at four times, and the summary at the
  end gives the heat taken in (the wall's area 0.5 times its mean temperature):
  0.5 (1 - sum of 8/((2n+1)^2 PI^2) EXP(-L^2)) = 0.4656. }
TITLE 'A wall heated suddenly on one face'
VARIABLES
  TEMP
DEFINITIONS
  K = 1                           ! conductivity (density and heat capacity are 1)
INITIAL VALUES
  TEMP = 0                        ! the temperature at the start
EQUATIONS
  TEMP: DIV(K*GRAD(TEMP)) = DT(TEMP)
BOUNDARIES
  REGION 1 'WALL'
    START(0,0) NATURAL(TEMP) = 0  ! no heat through the bottom, the back face and the top
    LINE TO (1,0) TO (1,0.5) TO (0,0.5)
    VALUE(TEMP) = 1               ! the heated face
    LINE TO FINISH
TIME 0 TO 1
PLOTS
  FOR T = 0.02, 0.1, 0.3, 1       ! the times of the plots below
    ELEVATION(TEMP) FROM (0,0.25) TO (1,0.25) FIXED RANGE(0,1)   ! one scale for all four
  FOR T = 1
    SUMMARY EXPORT
      REPORT T AS 'time'
      REPORT VAL(TEMP, 1, 0.25) AS 'insulated face'
      REPORT INTEGRAL(TEMP) AS 'heat taken in'
HISTORIES
  HISTORY(TEMP) AT (0.25,0.25) (1,0.25) PRINT
END
