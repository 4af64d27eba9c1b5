{ The heading EQUATIONS is misspelt EQUATOINS, so the parser reads it as a second
  variable and the next line's U as a third one given twice ("MULTIPLY DEFINED" under U
  before). The error is reported where the misspelt heading stands, line 11 column 1,
  naming the heading it differs from by two letters swapped; status 1. }
TITLE 'a misspelt heading'
VARIABLES
  U
{ the next heading has two letters swapped }


EQUATOINS
  U: DIV(GRAD(U)) + 1 = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U)=0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
END
