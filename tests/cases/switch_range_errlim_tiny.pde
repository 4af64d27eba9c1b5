{ Double precision resolves relative differences of about 2.2e-16, so a relative error
  limit of 1e-300 can never be met (the run refined towards its node limit for minutes).
  Limits below 1e-15 are refused at the definition, line 6 column 10, with status 1. }
TITLE 'an error limit below the arithmetic'
SELECT
  ERRLIM 1e-300
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + 4 = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
END
