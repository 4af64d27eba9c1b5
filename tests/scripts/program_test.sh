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
view_plot_file)
  # The plot file of a batch run opens in the viewer. Headless it tells each group in a line
  # on standard error, its status pad goes to the debug file and its messages to standard
  # error: the first group's counts are the run's mesh; a copy cut inside that group holds
  # no group; a frame count above the header's plot count is refused, as a file that cannot
  # be opened, with exit status 1.
  cp "$examples/heat.pde" .
  timeout 60 "$quorvex" -B -X heat.pde > out.txt 2> err.txt
  expect_status $? 0
  read -r nodes cells < <(sed -n 's/.*GRID 1 Nodes=\([0-9]*\) Cells=\([0-9]*\).*/\1 \2/p' heat.log)
  DISPLAY= timeout 20 "$quorvex" -V heat.pgx > out.txt 2> err.txt
  expect_status $? 0
  expect_order quorvex.dbg '^HEAT$' "^NODES $nodes\$" "^CELLS $cells\$" '^RMS Error '
  [ "$(cat err.txt)" = "HEAT  GRID 1  NODES $nodes  CELLS $cells  RMS Error $(sed -n 's/^RMS Error //p' quorvex.dbg | tail -n 1)  PLOTS 3" ] ||
    fail "the group told on standard error: $(cat err.txt)"
  python3 - <<'PY'
import struct
data = open("heat.pgx", "rb").read()
pos = 0
for _ in range(2):
    pos += 2 + struct.unpack_from("<H", data, pos)[0]
plots = struct.unpack_from("<H", data, pos)[0]
group = pos + 6
open("cut.pgx", "wb").write(data[:group + 60])
garbled = bytearray(data)
struct.pack_into("<H", garbled, group + 30, plots + 1)
open("garbled.pgx", "wb").write(garbled)
PY
  DISPLAY= timeout 20 "$quorvex" -V cut.pgx > out.txt 2> err.txt
  expect_status $? 0
  expect_line err.txt '^CUT: No More Plot Data$'
  DISPLAY= timeout 20 "$quorvex" -V garbled.pgx > out.txt 2> err.txt
  expect_status $? 1
  expect_line err.txt '^ERROR: GARBLED PLOTFILE$'
  DISPLAY= timeout 20 "$quorvex" -V none.pgx > out.txt 2> err.txt
  expect_status $? 1
  expect_line err.txt "^none.pgx: Can't open file$"
  # A monitor before the plot: the plot's slot is its record's number, which the header's
  # count of every plot record allows.
  script mon "TITLE 'mon'" "VARIABLES" "  U" "EQUATIONS" "  U: DIV(GRAD(U)) = 0" \
    "BOUNDARIES" "  REGION 1" "    START(0,0) VALUE(U)=X LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH" \
    "MONITORS" "  CONTOUR(U)" "PLOTS" "  CONTOUR(U)" "  TABLE(U)" "END"
  timeout 60 "$quorvex" -B -X mon.pde > out.txt 2> err.txt
  expect_status $? 0
  python3 "$(dirname "$0")/../plots/plotfile_reader.py" mon.pgx > groups.txt
  expect_order groups.txt '^header 3 0 0$' "^group 1: 2 'CONTOUR\(U\)'" '^end$'
  DISPLAY= timeout 20 "$quorvex" -V mon.pgx > out.txt 2> err.txt
  expect_status $? 0
  [ "$(grep -c 'PLOTS 1$' err.txt)" -eq 1 ] && [ "$(wc -l < err.txt)" -eq 1 ] ||
    fail "messages while showing mon.pgx: $(cat err.txt)"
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
heat_runs)
  # The heat script with its defaults, adaptive in time: every step logged, the run ending
  # at ENDTIME; an empty time range is refused before the first step.
  here=$(dirname "$0")
  heat() {  # heat NAME END
    sed -e 's/@order@/2/' -e 's/@ngrid@/8/' -e 's/@select@//' -e "s/@end@/$2/" -e 's/@by@//' \
      -e 's/@plots@//' "$here/heat.pde" > "$1.pde"
  }
  heat heat 0.1
  timeout 300 "$quorvex" -B -X heat.pde > out.txt 2> err.txt
  expect_status $? 0
  expect_order heat.log '\| Step 1 Time=' '\| Step 2 Time=' '\| Step [0-9]+ Time= *0?\.10* ' '\| --DONE--$'
  heat empty 0
  timeout 60 "$quorvex" -B -X empty.pde > out.txt 2> err.txt
  expect_status $? 1
  expect_order empty.log '\| ERROR: The time range is empty: ENDTIME 0 must be above STARTTIME 0$' '\| TERMINATED$'
  ;;
eigen_runs)
  # MODES 4 on the unit square: the passes and their change in the log, one matrix and one
  # preconditioner factor for the grid, the mass matrix for the sources and one sparse
  # Cholesky factor that solves the 8 modes of a pass together (8 iterative solves a pass
  # in a build without it), the monitors and plots of every mode, and the eigenvalue file
  # with the four wanted values near 2, 5, 5 and 8 pi^2.
  modes() {  # modes NAME SELECT-LINES...
    local name=$1; shift
    script "$name" "TITLE '$name'" "SELECT" "  NGRID = 10" "  REGRID = OFF" "$@" "VARIABLES" "  U" \
      "EQUATIONS" "  U: DIV(GRAD(U)) + LAMBDA*U = 0" "BOUNDARIES" "  REGION 1" \
      "    START(0,0) VALUE(U)=0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH" \
      "MONITORS" "  CONTOUR(U)" "PLOTS" "  CONTOUR(U)" "END"
  }
  modes four "  MODES = 4"
  rm -f quorvex.dbg
  timeout 60 "$quorvex" -B -X four.pde > out.txt 2> err.txt
  expect_status $? 0
  expect_order four.log '^START ' '\|  Pass 1 Lambda Err= ' '\|  Pass 2 Lambda Err= ' \
    '\| GRID 1 Nodes=[0-9]+ Cells=[0-9]+ RMS ERR=' '\| --DONE--$' '\| END$'
  expect_order err.txt '^Pass 1$' '^Lambda Err 1\.0$'
  passes=$(grep -c ' Pass [0-9]* Lambda Err=' four.log)
  [ "$(grep -c '^Building Matrix' err.txt)" -eq 1 ] || fail "$(grep -c '^Building Matrix' err.txt) matrices for one grid"
  [ "$(grep -c '^Factoring' err.txt)" -eq 1 ] || fail "$(grep -c '^Factoring' err.txt) factors for one grid"
  grep -q '^EIGEN SOLVES: mass matrix, ' quorvex.dbg || fail "no mass matrix for the sources"
  if grep -q '^EIGEN SOLVES: mass matrix, sparse Cholesky$' quorvex.dbg; then
    [ "$(grep -c '^CG END' quorvex.dbg)" -eq 0 ] || fail "iterative solves beside the factor"
  else
    [ "$(grep -c '^CG END: converged' quorvex.dbg)" -eq $((8 * passes)) ] ||
      fail "$(grep -c '^CG END' quorvex.dbg) solves in $passes passes of 8 modes"
  fi
  [ "$(grep -c '^ *SUBSPACE EIGENVALUES$' quorvex.dbg)" -eq "$passes" ] || fail "reduced eigenvalues not in the debug file"
  expect_order four.eig '^four\.pde ' '^EIGENVALUES$' '^   1:  19\.7[0-9]+$' '^   2:  49\.[0-9]+$' \
    '^   3:  49\.[0-9]+$' '^   4:  7[89]\.[0-9]+$'
  [ "$(grep -c ':' four.eig)" -eq 5 ] || fail "not four eigenvalues in four.eig"
  # ITERATE 1: every solve ends short of its tolerance and says so, naming its mode. The
  # convection term makes the matrix nonsymmetric, which no Cholesky factor solves.
  modes short "  MODES = 1" "  ITERATE = 1"
  sed -i 's/DIV(GRAD(U)) + LAMBDA\*U/DIV(GRAD(U)) + DX(U) + LAMBDA*U/' short.pde
  timeout 60 "$quorvex" -B -X short.pde > out.txt 2> err.txt
  expect_status $? 0
  expect_order short.log '\| Warning: the linear solve of mode 1 on grid 1 ended no convergence after [0-9]+ iterations, relative residual ' \
    '\| Warning: the linear solve of mode 2 on grid 1 ended no convergence after [0-9]+ iterations' \
    '\|  Pass 1 Lambda Err= ' '\| GRID 1 '
  # A subspace smaller than the wanted modes is refused before the run.
  modes small "  MODES = 3" "  SUBSPACE = 2"
  timeout 60 "$quorvex" -B -X small.pde > out.txt 2> err.txt
  expect_status $? 1
  expect_order small.log \
    '\| ERROR: SUBSPACE = 2 is smaller than MODES = 3: the subspace must hold every wanted mode$' \
    '\| TERMINATED$'
  ! grep -q 'Pass 1' small.log || fail "a pass ran with the subspace refused"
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
  # The step limit: NEWTON 3 allows three steps, the presets 20 + 2 / CHANGELIM = 24; a run
  # that stops there has no solution to show: it ends as a failed problem that says so, with
  # no grid line.
  newton three 0 "NEWTON = 3"
  timeout 60 "$quorvex" -B -X three.pde > out.txt 2> err.txt
  expect_status $? 1
  [ "$(grep -c 'Newton Step' three.log)" -eq 3 ] || fail "NEWTON 3 made $(grep -c 'Newton Step' three.log) steps"
  expect_order three.log '\| Newton Step 3 Error=' \
    '\| ERROR: Newton iteration did not converge on grid 1: residual [0-9.e+-]+ after 3 steps \(the step limit'
  grep -q '| GRID 1 ' three.log && fail "an unconverged grid was measured"
  newton steep "30*SIN(PI*X)*SIN(PI*Y)" ""
  timeout 60 "$quorvex" -B -X steep.pde > out.txt 2> err.txt
  expect_status $? 1
  [ "$(grep -c 'Newton Step' steep.log)" -eq 24 ] || fail "the preset limit made $(grep -c 'Newton Step' steep.log) steps"
  expect_line steep.log '\| ERROR: Newton iteration did not converge on grid 1: residual [0-9.e+-]+ after 24 steps'
  # Overshooting steps: the line search shortens them and the merit function never rises.
  # Far from its root the run does not get there within its step limit, and says so.
  cp "$here/arctan.pde" .
  timeout 60 "$quorvex" -B -X arctan.pde > out.txt 2> err.txt
  expect_status $? 1
  expect_line arctan.log '\| ERROR: Newton iteration did not converge on grid 1: '
  awk '/^LINE SEARCH/ { n++; split($5, l, "="); split($6, a, "="); split($7, b, "=")
         if (l[2] < 1) short++
         if ($0 !~ /NO DECREASE/ && b[2] + 0 > a[2] + 0) { print "rose: " $0; exit 1 } }
       END { if (n == 0 || short == 0) { print n " searches, " short " shortened"; exit 1 } }' \
    quorvex.dbg || fail "line search"
  ;;
*) echo "unknown case $case_name"; exit 2 ;;
esac
[ "$failures" -eq 0 ] || { echo "--- out"; cat out.txt 2>/dev/null; echo "--- err"; cat err.txt 2>/dev/null; exit 1; }
echo "ok"
