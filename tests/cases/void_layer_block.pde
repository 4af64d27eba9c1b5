{ A void layer removes one block and leaves the block below it solved. Three base
  regions, [0,1] x [0,1], [1,2] x [0,1] and [2,3] x [0,1], are extruded from z = 0 to 1
  (LOWER) and 1 to 2 (UPPER); region 2 has LAYER 'UPPER' VOID, so the domain is two
  columns of height 2 with the lower block of region 2 (height 1) between them: volume 5.
  U = 0 at the bottom, U = 2 on the top of the columns, and the flux dU/dz = 1 out of the
  lower block's top (NATURAL(U) = 1 on surface 'MIDDLE' of region 2); every side is
  insulated. K is declared without a value and given as 1 in every solved block (for
  region 1 as a whole, for region 3 layer by layer, for region 2 in its lower layer; the
  void layer needs none). U = z satisfies the equation, every value and every flux
  condition, so it is the solution: U(1.5, 0.5, 0.5) = 0.5 and U(1.5, 0.5, 0.9) = 0.9
  inside the lower block of region 2, U(2.5, 0.5, 1.5) = 1.5 in the last column, the
  integral of U is 2 + 2 (the columns) + 0.5 (the block) = 4.5, the integrals of 1 and of
  K are the volume 5, and U >= 0 everywhere. The TRANSFER file, whose regions after the
  void one must follow it, reads back to U = z in void_layer_block_read.pde. }
TITLE 'void layer'
COORDINATES CARTESIAN3
VARIABLES
  U
DEFINITIONS
  K
EQUATIONS
  U: DIV(K*GRAD(U)) = 0
EXTRUSION
  SURFACE 'BOTTOM' Z = 0
  LAYER 'LOWER'
  SURFACE 'MIDDLE' Z = 1
  LAYER 'UPPER'
  SURFACE 'TOP' Z = 2
BOUNDARIES
  SURFACE 'BOTTOM' VALUE(U) = 0
  SURFACE 'TOP' VALUE(U) = 2
  REGION 1
    K = 1
    START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
  REGION 2
    LAYER 'LOWER' K = 1
    LAYER 'UPPER' VOID
    SURFACE 'MIDDLE' NATURAL(U) = 1
    START(1,0) LINE TO (2,0) TO (2,1) TO (1,1) TO FINISH
  REGION 3
    LAYER 'LOWER' K = 1
    LAYER 'UPPER' K = 1
    START(2,0) LINE TO (3,0) TO (3,1) TO (2,1) TO FINISH
PLOTS
  TRANSFER(U) FILE "void.xfr"
  SUMMARY EXPORT
    REPORT VAL(U, 1.5, 0.5, 0.5) AS 'u1'
    REPORT VAL(U, 1.5, 0.5, 0.9) AS 'u2'
    REPORT VAL(U, 2.5, 0.5, 1.5) AS 'u3'
    REPORT INTEGRAL(U) AS 'intu'
    REPORT INTEGRAL(1) AS 'volume'
    REPORT INTEGRAL(K) AS 'intk'
    REPORT GLOBALMIN(U) AS 'umin'
    REPORT SQRT(INTEGRAL((U - Z)^2)) AS 'err'
END
