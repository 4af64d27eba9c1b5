{ The table file gives 3 points on its X axis and so calls for 3 DATA values, but holds
  4. As too few values are refused, too many are: the error stands at the surplus value,
  line 5 column 8 of the table file, and says both counts; status 1, nothing solved. }
TITLE 'a table with a value too many'
VARIABLES
  U
DEFINITIONS
  K = TABLE('input_table_surplus.tbl')
EQUATIONS
  U: DIV(K*GRAD(U)) + 4 = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
END
