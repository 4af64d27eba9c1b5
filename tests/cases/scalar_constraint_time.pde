{ A SCALAR unknown and a constraint in one time-dependent problem, both held at every
  step through the regrids. On the unit square with no flux through any side
    u_t = Laplace u + 2 pi^2 cos(pi x) cos(pi y) + (S - 1) x,
  S set by INTEGRAL(X*U) = T/2 and the constraint INTEGRAL(U) = T. Closed form:
    u = t + cos(pi x) cos(pi y), S = 1, the constraint's multiplier a uniform source 1,
  since then u_t = 1 = Laplace u + 2 pi^2 cos(pi x) cos(pi y) + 0 + 1, the integral of u
  is t and that of x u is t/2 (the cosine mode integrates to 0 against 1 and x). S starts
  from 0; the scheme's old state makes it alternate about 1 with half the deviation at
  each step, so by t = 1, dozens of steps on, S = 1. }
TITLE 'a SCALAR and a constraint in a time-dependent problem'
VARIABLES
  U
  SCALAR S
DEFINITIONS
  EXACT = T + COS(PI*X)*COS(PI*Y)
INITIAL VALUES
  U = COS(PI*X)*COS(PI*Y)
EQUATIONS
  U: DIV(GRAD(U)) + 2*PI^2*COS(PI*X)*COS(PI*Y) + (S - 1)*X = DT(U)
  S: INTEGRAL(X*U) = T/2
CONSTRAINTS
  INTEGRAL(U) = T
BOUNDARIES
  REGION 1
    START(0,0) NATURAL(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
TIME 0 TO 1
PLOTS
  FOR T = 0 BY 0.5 TO 1
  SUMMARY EXPORT MERGE
    REPORT T AS 'time'
    REPORT S AS 'scalar'
    REPORT INTEGRAL(U) AS 'integral'
    REPORT INTEGRAL(X*U) AS 'moment'
    REPORT SQRT(INTEGRAL((U - EXACT)^2)) AS 'misfit'
END
