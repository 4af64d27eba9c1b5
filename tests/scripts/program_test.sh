#!/usr/bin/env bash
# Runs the quorvex program on small scripts in batch mode and checks its exit status, its
# output, the debug file and the logs.
# Usage: program_test.sh CASE QUORVEX PROBE WORKDIR EXAMPLES
set -u
case_name=$1 quorvex=$2 probe=$3 work=$4 examples=$5
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 2
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_status() { [ "$1" -eq "$2" ] || fail "exit status $1, expected $2"; }
# expect_line FILE REGEX: some line of the file matches.
expect_line() { grep -Eq -- "$2" "$1" || { fail "no line /$2/ in $1:"; cat "$1"; }; }
# expect_order FILE REGEX...: lines matching each pattern, in this order.
expect_order() {
  local file=$1 from=0 n; shift
  for pattern in "$@"; do
    n=$(awk -v from="$from" -v re="$pattern" 'NR > from && $0 ~ re { print NR; exit }' "$file")
    if [ -z "$n" ]; then fail "no line /$pattern/ after line $from of $file:"; cat "$file"; return; fi
    from=$n
  done
}
script() {  # script NAME BODY...: NAME.pde with the lines given
  local name=$1; shift
  printf '%s\n' "$@" > "$name.pde"
}
# A script that parses: one variable, one equation, a square; further lines go after TITLE.
good() {
  script "$1" "TITLE '$1'" "${@:2}" "VARIABLES" "  U" "EQUATIONS" "  U: DIV(GRAD(U)) = 0" \
    "BOUNDARIES" "  REGION 1" "    START(0,0) VALUE(U)=0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH" \
    "END"
}
version='^Quorvex Version [0-9][^ ]*  [0-9][0-9]:[0-9][0-9]:[0-9][0-9] [0-9]+/[0-9]+/[0-9][0-9]$'

case $case_name in
no_script_ends_at_once)
  timeout 20 "$quorvex" -B > out.txt 2> err.txt
  expect_status $? 0
  expect_line err.txt '^DONE: BATCH DONE$'
  expect_line quorvex.dbg '^PARAM COUNT=1$'
  # The floating-point setting before and after: the second word masks denormal operands
  # and underflow (0x12) and computes with the 64-bit mantissa (0x300).
  after=$(grep '^FP_CW\[1\]=' quorvex.dbg | sed -n 2p | cut -d= -f2)
  [ -n "$after" ] && [ $(( 0x$after & 0x312 )) -eq $(( 0x312 )) ] || fail "FP_CW[1] after is '$after'"
  mxcsr=$(sed -n 's/^MXCSR=\([0-9a-f]*\).*/\1/p' quorvex.dbg)
  [ -n "$mxcsr" ] && [ $(( 0x$mxcsr & 0x900 )) -eq $(( 0x900 )) ] || fail "MXCSR is '$mxcsr'"
  ;;
no_parameters)
  # Interactive, with nothing to open and no window to wait on: the run ends.
  timeout 20 "$quorvex" > out.txt 2> err.txt
  expect_status $? 0
  expect_line quorvex.dbg '^PARAM COUNT=0$'
  [ -z "$(ls ./*.log 2>/dev/null)" ] || fail "a log without a problem"
  ;;
version_lines)
  good plate
  timeout 20 "$quorvex" -B -X plate.pde > out.txt 2> err.txt
  expect_line quorvex.dbg '^PARAM COUNT=3$'
  expect_line quorvex.dbg "$version"
  # The status pad has no window: its lines go to standard error, the elapsed time first.
  expect_line err.txt '^plate [0-9]+:[0-9][0-9]$'
  head -n 1 plate.log > first.txt
  expect_line first.txt "$version"
  expect_order plate.log '^START .*/plate\.pde  [0-9:]+ [0-9/]+$' \
    '\| GRID 1 Nodes=[0-9]+ Cells=[0-9]+ RMS ERR=' '\| --DONE--$' '\| END$'
  ;;
missing_script)
  timeout 20 "$quorvex" -B -X absent.pde > out.txt 2> err.txt
  expect_status $? 1
  expect_line err.txt "ERROR: No Input File: .*/absent\.pde$"
  ;;
registration_fails)
  QUORVEX_PROBE=register:math timeout 20 "$probe" -B > out.txt 2> err.txt
  expect_status $? 3
  expect_line out.txt '^math returns 3$'
  [ ! -e quorvex.dbg ] || fail "the main routine ran after a failed registration"
  ;;
fatal_in_stage)
  good fatal_one
  good second
  script list "BATCH 'fatal_one' 'second'" "END"
  QUORVEX_PROBE=stages timeout 20 "$probe" -B -X list.pde > out.txt 2> err.txt
  expect_status $? 1
  expect_order list.log "$version" '^START .*/fatal_one\.pde' \
    '\| ERROR: stand-in mesher broke' '\| TERMINATED$' '\| END$' \
    '^START .*/second\.pde' '\| --DONE--$' '\| END$'
  ;;
three_in_order)
  good first
  good stop_second
  script third "TITLE 'third'" "VARIABLES" "  U" "EQUATIONS" "  U: DIV(GRAD(U)) = " "END"
  script list "BATCH" "  'first'" "  'stop_second'" "  'third'" "END"
  QUORVEX_PROBE=stages timeout 20 "$probe" -B list.pde > out.txt 2> err.txt
  expect_status $? 1
  expect_order list.log "$version" \
    '^START .*/first\.pde' '\| --DONE--$' '\| END$' \
    '^START .*/stop_second\.pde' '\| --STOP--$' '\| END$' \
    '^START .*/third\.pde' 'Line 6 ERROR: Illegal Symbol$' '\| TERMINATED$' '\| END$'
  [ "$(grep -c -- '--STOP--' list.log)" -eq 1 ] || fail "--STOP-- for more than the stopped script"
  expect_line err.txt '^DONE: BATCH DONE$'
  ;;
syntax_error)
  script broken "TITLE 'broken'" "VARIABLES" "  U" "EQUATIONS" "  U: DIV(GRAD(U)) = 0 +* 2" "END"
  timeout 20 "$quorvex" -B -X broken.pde > out.txt 2> err.txt
  expect_status $? 1
  # The source line, the marker under the column of the error, then line and message.
  marker="^$(printf '%30s')\\*$"
  expect_order broken.log '^ 0:00\|   U: DIV\(GRAD\(U\)\) = 0 \+\* 2$' "$marker" \
    '^ +Line 5 ERROR: ' '\| TERMINATED$' '\| END$'
  ;;
staged_auto)
  good staged "SELECT" "  STAGES = 3"
  QUORVEX_PROBE=stages timeout 20 "$probe" -B -X staged.pde > out.txt 2> err.txt
  expect_status $? 0
  expect_order staged.log '\| END STAGE 1$' '\| END STAGE 2$' '\| END STAGE 3$' '\| --DONE--$' '\| END$'
  ;;
table_file)
  # An error inside the table file is reported at its own line, with that line echoed; a
  # good file lets the parse go on to the mesh stage.
  printf '%s\n' "X 3" "  0 2 1" "DATA 1 2 3" > k.tbl
  good table "DEFINITIONS" "  K = TABLE('k.tbl')"
  timeout 20 "$quorvex" -B -X table.pde > out.txt 2> err.txt
  expect_status $? 1
  expect_order table.log '^ 0:00\|   0 2 1$' '^ +Line 2 ERROR: Table Coordinates must be Monotonic$' \
    '\| END$'
  printf '%s\n' "X 3" "  0 1 2" "DATA 1 2 3" > k.tbl
  timeout 20 "$quorvex" -B -X table.pde > out.txt 2> err.txt
  expect_order table.log '\| GRID 1 ' '\| --DONE--$' '\| END$'
  ;;
make_run_example)
  cp "$examples/heat.pde" .
  timeout 20 "$quorvex" -B -X heat.pde > out.txt 2> err.txt
  # The plate is meshed, its equation analysed and solved on one grid, and plotted.
  expect_status $? 0
  expect_order heat.log "$version" '^START ' '\| GRID 1 Nodes=[0-9]+ Cells=[0-9]+ RMS ERR=' \
    '\| --DONE--$' '\| END$'
  expect_line err.txt '^BUILDING MESH$'
  expect_line err.txt '^Analyzing Equations$'
  # Its first solve already meets OVERSHOOT times ERRLIM: one solve for the grid.
  [ "$(grep -c '^CG END: converged' quorvex.dbg)" -eq 1 ] || fail "$(grep -c '^CG END' quorvex.dbg) solves for one grid"
  ;;
mesh_in_batch)
  # The unit square at the default grid count of 10 has sides of 0.1: 10 cell sides on each
  # edge, each with as many midside nodes as the basis of the order has on a side.
  for row in "1 tri3 11" "2 tri6 21" "3 tri9 31"; do
    set -- $row
    good "square$1" "SELECT" "  ORDER = $1" "DEBUG(GRID)"
    rm -f quorvex.dbg
    timeout 60 "$quorvex" -B -X "square$1.pde" > out.txt 2> err.txt
    expect_status $? 0
    expect_order "square$1.log" '^START ' '\| GRID 1 ' '\| --DONE--$' '\| END$'
    expect_order quorvex.dbg "^ RELAXED  GRID REPORT   tri3 \($2\)$" "^ FINAL  GRID REPORT   $2 \($2\)$" \
      "^Edge 1, $3 Boundary Nodes$" "^Edge 2, $3 Boundary Nodes$" "^Edge 3, $3 Boundary Nodes$" \
      "^Edge 4, $3 Boundary Nodes$"
  done
  ;;
steady_limits)
  # A unit load whose error limit no grid meets: with the grid limit 1 the batch run logs
  # "GRID LIMIT" and ends normally; with one linear pass the solve stops short of its
  # target and says so, after exactly one solve.
  load() {  # load NAME SELECT-LINES...
    local name=$1; shift
    script "$name" "TITLE '$name'" "SELECT" "$@" "VARIABLES" "  U" "EQUATIONS" \
      "  U: DIV(GRAD(U)) + $equation = 0" "BOUNDARIES" "  REGION 1" \
      "    START(0,0) VALUE(U)=0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH" "END"
  }
  equation=1
  load limited "  GRIDLIMIT = 1" "  ERRLIM = 1e-9"
  timeout 60 "$quorvex" -B -X limited.pde > out.txt 2> err.txt
  expect_status $? 0
  expect_order limited.log '\| GRID 1 Nodes=' '\| GRID LIMIT$' '\| --DONE--$' '\| END$'
  load one_pass "  LINUPDATE = 1" "  ERRLIM = 1e-14" "  REGRID = OFF"
  rm -f quorvex.dbg
  timeout 60 "$quorvex" -B -X one_pass.pde > out.txt 2> err.txt
  expect_status $? 0
  expect_order one_pass.log '\| Warning: linear passes exhausted on grid 1, residual +[0-9.e+-]+$' \
    '\| GRID 1 Nodes=' '\| --DONE--$'
  [ "$(grep -c '^CG END' quorvex.dbg)" -eq 1 ] || fail "LINUPDATE 1 made $(grep -c '^CG END' quorvex.dbg) solves"
  # A source that overflows: the solve breaks down with a warning, and the residual that is
  # not a number ends the run instead of passing for a solved grid.
  equation="EXP(1000*X)"
  load overflow "  REGRID = OFF"
  timeout 60 "$quorvex" -B -X overflow.pde > out.txt 2> err.txt
  expect_status $? 1
  expect_order overflow.log '\| Warning: the linear solve on grid 1 ended breakdown after ' \
    '\| ERROR: The residual is not finite on grid 1 at linear pass 1$' '\| TERMINATED$'
  ;;
monitors_in_batch)
  # The monitors are drawn while the grid is solved: their windows exist before the solve.
  sed 's/^PLOTS/MONITORS\n  CONTOUR(TEMP)\nPLOTS/' "$examples/heat.pde" > watched.pde
  timeout 60 "$quorvex" -B -X watched.pde > out.txt 2> err.txt
  expect_status $? 0
  expect_order watched.log '\| GRID 1 Nodes=' '\| --DONE--$' '\| END$'
  ;;
unbuilt_solvers)
  # Time-dependent and eigenvalue runs are refused until their drivers exist.
  script timed "TITLE 'timed'" "VARIABLES" "  U" "EQUATIONS" "  U: DIV(GRAD(U)) = DT(U)" \
    "BOUNDARIES" "  REGION 1" "    START(0,0) VALUE(U)=0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH" \
    "TIME 0 TO 1" "END"
  timeout 60 "$quorvex" -B -X timed.pde > out.txt 2> err.txt
  expect_status $? 1
  expect_order timed.log '\| ERROR: time-dependent solutions are not built yet$' '\| TERMINATED$'
  good modes "SELECT" "  MODES = 2"
  sed -i 's/DIV(GRAD(U)) = 0/DIV(GRAD(U)) + LAMBDA*U = 0/' modes.pde
  timeout 60 "$quorvex" -B -X modes.pde > out.txt 2> err.txt
  expect_status $? 1
  expect_order modes.log '\| ERROR: eigenvalue solutions are not built yet$' '\| TERMINATED$'
  ;;
newton_runs)
  here=$(dirname "$0")
  newton() {  # newton NAME START SELECT: the manufactured Newton script
    sed -e "s/@start@/$2/" -e "s/@select@/$3/" "$here/newton.pde" > "$1.pde"
  }
  # From u = 0: over the steps that rebuild J the error falls quadratically (e_k below
  # 50 e_{k-1}^2 once e_{k-1} < 0.005) until the solve's tolerance; J is kept for at most
  # five solves, and for exactly five once the steps are small.
  newton quadratic 0 ""
  timeout 60 "$quorvex" -B -X quadratic.pde > out.txt 2> err.txt
  expect_status $? 0
  expect_order quadratic.log '\| Newton Step 1 Error=' '\| Newton Step 2 Error=' '\| GRID 1 ' '\| --DONE--$'
  sed -n 's/.*Newton Step \([0-9]*\) Error= *\(.*\)$/\1 \2/p' quadratic.log > errors.txt
  sed -n 's/^NEWTON STEP \([0-9]*\): JACOBIAN REBUILT$/\1/p' quorvex.dbg > rebuilt.txt
  awk 'NR == FNR { e[$1] = $2; last = $1; next } { r[$1] = 1 }
       END {
         quad = 0; prev = 1; five = 0
         for (k = 2; k <= last; ++k) {
           if (!(k in r)) continue
           if (k - prev > 5) { print "J kept for " k - prev " solves before step " k; exit 1 }
           if (k - prev == 5) five = 1
           prev = k
           if (e[k - 1] < 0.005 && e[k - 1] > 1e-7) {
             if (e[k] > 50 * e[k - 1] * e[k - 1]) { print "step " k ": " e[k - 1] " -> " e[k]; exit 1 }
             quad = 1
           }
         }
         if (last - prev >= 5) { print "J kept past five solves at the end"; exit 1 }
         if (!quad || !five) { print "no quadratic step (" quad ") or no fifth-solve rebuild (" five ")"; exit 1 }
       }' errors.txt rebuilt.txt || fail "Newton's fall: $(cat errors.txt rebuilt.txt | tr '\n' ' ')"
  # The step limit: NEWTON 3 allows three steps, the presets 20 + 2 / CHANGELIM = 24; the run
  # that stops there says so.
  newton three 0 "NEWTON = 3"
  timeout 60 "$quorvex" -B -X three.pde > out.txt 2> err.txt
  expect_status $? 0
  [ "$(grep -c 'Newton Step' three.log)" -eq 3 ] || fail "NEWTON 3 made $(grep -c 'Newton Step' three.log) steps"
  expect_order three.log '\| Newton Step 3 Error=' \
    '\| Warning: Newton did not converge: the step limit was reached on grid 1, residual ' '\| GRID 1 '
  newton steep "30*SIN(PI*X)*SIN(PI*Y)" ""
  timeout 60 "$quorvex" -B -X steep.pde > out.txt 2> err.txt
  expect_status $? 0
  [ "$(grep -c 'Newton Step' steep.log)" -eq 24 ] || fail "the preset limit made $(grep -c 'Newton Step' steep.log) steps"
  expect_line steep.log '\| Warning: Newton did not converge: the step limit was reached on grid 1'
  # Overshooting steps: the line search shortens them and the merit function never rises.
  cp "$here/arctan.pde" .
  timeout 60 "$quorvex" -B -X arctan.pde > out.txt 2> err.txt
  expect_status $? 0
  awk '/^LINE SEARCH/ { n++; split($5, l, "="); split($6, a, "="); split($7, b, "=")
         if (l[2] < 1) short++
         if ($0 !~ /NO DECREASE/ && b[2] + 0 > a[2] + 0) { print "rose: " $0; exit 1 } }
       END { if (n == 0 || short == 0) { print n " searches, " short " shortened"; exit 1 } }' \
    quorvex.dbg || fail "line search"
  ;;
printed_answers)
  # Printed tables read back against known answers: the unit load's centre value on the
  # square, over a box that spans the domain; a linear field exact at every point of both
  # the CONTOUR print and the TABLE export, to the solve's tolerance. The status pad counts
  # the grid's nodes as the log does.
  here=$(dirname "$0")
  # table FILE CHECK: the axes x[1..nx], y[1..ny] and the values v[j, i] of the printed
  # table, then the awk CHECK on them, which exits 1 on a fault.
  table() {
    awk '/^ *\{/, /^ *\}/ { next }
         /^ X [0-9]+$/ { mode = "x"; next }
         /^ Y [0-9]+$/ { mode = "y"; next }
         /^ DATA/ { mode = "v"; next }
         { for (k = 1; k <= NF; ++k)
             if (mode == "x") x[++nx] = $k
             else if (mode == "y") y[++ny] = $k
             else if (mode == "v") { ++n; v[int((n - 1) / nx) + 1, (n - 1) % nx + 1] = $k } }
         END { if (nx == 0 || ny == 0 || n != nx * ny) { print "table " nx " x " ny ", " n " values"; exit 1 }
               '"$2"' }' "$1" || fail "$1"
  }
  sed -e 's/@order@/2/' -e 's/@ngrid@/20/' -e 's/^  CONTOUR(U)$/  CONTOUR(U) PRINT/' \
    "$here/square_load.pde" > square.pde
  timeout 60 "$quorvex" -B -X square.pde > out.txt 2> err.txt
  expect_status $? 0
  [ -f square.p01 ] || fail "no printed table square.p01"
  table square.p01 'c = int((nx + 1) / 2)
    if (x[1] != 0 || x[nx] != 1 || y[1] != 0 || y[ny] != 1) { print "box " x[1] ".." x[nx] ", " y[1] ".." y[ny]; exit 1 }
    if (x[c] != 0.5 || y[c] != 0.5) { print "no centre sample"; exit 1 }
    e = v[c, c] - 0.0736713532815138
    if (e > 2e-5 || e < -2e-5) { print "u(1/2, 1/2) = " v[c, c]; exit 1 }
    for (i = 1; i <= nx; ++i) if (v[1, i] * v[1, i] > 1e-12 || v[ny, i] * v[ny, i] > 1e-12) {
      print "u on a side: " v[1, i] " " v[ny, i]; exit 1 }'
  nodes=$(sed -n 's/.*| GRID 1 Nodes=\([0-9]*\) .*/\1/p' square.log)
  [ -n "$nodes" ] && [ "$nodes" -gt 0 ] || fail "no grid line in square.log"
  expect_line err.txt "^NODES $nodes\$"
  sed 's/^  CONTOUR(U)$/  CONTOUR(U) PRINT\n  TABLE(U) EXPORT/' "$here/linear_field.pde" > linear.pde
  timeout 60 "$quorvex" -B -X linear.pde > out.txt 2> err.txt
  expect_status $? 0
  for f in linear.p01 linear_01.tbl; do
    [ -f "$f" ] || { fail "no table $f"; continue; }
    table "$f" 'for (j = 1; j <= ny; ++j) for (i = 1; i <= nx; ++i) {
        e = v[j, i] - (1 + 2 * x[i] - y[j])
        if (e > 1e-6 || e < -1e-6) { print "u(" x[i] ", " y[j] ") = " v[j, i]; exit 1 } }'
  done
  ;;
*) echo "unknown case $case_name"; exit 2 ;;
esac
[ "$failures" -eq 0 ] || { echo "--- out"; cat out.txt 2>/dev/null; echo "--- err"; cat err.txt 2>/dev/null; exit 1; }
echo "ok"
