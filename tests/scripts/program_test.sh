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
# report FILE LABEL: the value of a summary's report line "LABEL= value".
report() { awk -v k="$2" 'index($0, " " k "=") == 1 { print substr($0, length(k) + 3) + 0; exit }' "$1"; }
# closed_form FILE TIME CENTRE LIMIT: a summary printed at TIME of the reports that the heat
# cases make: the time, u(1/2, 1/2) within the relative LIMIT of CENTRE (an awk expression of
# t), the closed form there to its print precision, and the relative L2 error below LIMIT.
closed_form() {
  [ -f "$1" ] || { fail "no summary $1"; return; }
  awk -v t="$2" -v got_t="$(report "$1" T)" -v u="$(report "$1" 'VAL(U, 0.5, 0.5)')" \
      -v e="$(report "$1" 'VAL(EXACT, 0.5, 0.5)')" -v limit="$4" \
      -v l2="$(report "$1" 'SQRT(INTEGRAL((U - EXACT)^2)) / SQRT(INTEGRAL(EXACT^2))')" '
    BEGIN { pi = 3.14159265358979; want = '"$3"'
      if (got_t != t) { print "reported at T = " got_t; exit 1 }
      if ((e - want) ^ 2 > (1e-5 * want) ^ 2) { print "closed form " e ", want " want; exit 1 }
      if ((u - want) ^ 2 > (limit * want) ^ 2) { print "u(1/2, 1/2) = " u ", want " want; exit 1 }
      if (!(l2 > 0 && l2 < limit)) { print "relative L2 error " l2; exit 1 } }' ||
    { fail "$1 at t = $2"; cat "$1"; }
}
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
  # The plot file of a batch run opens in the viewer. Headless its status pad goes to the
  # debug file and its messages to standard error: the first group's counts are the run's
  # mesh; a copy cut inside that group holds no group; a frame count above the header's
  # plot count is refused.
  cp "$examples/heat.pde" .
  timeout 60 "$quorvex" -B -X heat.pde > out.txt 2> err.txt
  expect_status $? 0
  read -r nodes cells < <(sed -n 's/.*GRID 1 Nodes=\([0-9]*\) Cells=\([0-9]*\).*/\1 \2/p' heat.log)
  DISPLAY= timeout 20 "$quorvex" -V heat.pgx > out.txt 2> err.txt
  expect_status $? 0
  expect_order quorvex.dbg '^HEAT$' "^NODES $nodes\$" "^CELLS $cells\$" '^RMS Error '
  grep -q . err.txt && fail "messages while showing a whole group: $(cat err.txt)"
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
  expect_line err.txt '^CUT: No More Plot Data$'
  DISPLAY= timeout 20 "$quorvex" -V garbled.pgx > out.txt 2> err.txt
  expect_line err.txt '^ERROR: GARBLED PLOTFILE$'
  DISPLAY= timeout 20 "$quorvex" -V none.pgx > out.txt 2> err.txt
  expect_line err.txt "^none.pgx: Can't open file$"
  # A monitor before the plot: the plot's slot is its record's number, which the header's
  # count of plots and monitors together allows.
  script mon "TITLE 'mon'" "VARIABLES" "  U" "EQUATIONS" "  U: DIV(GRAD(U)) = 0" \
    "BOUNDARIES" "  REGION 1" "    START(0,0) VALUE(U)=X LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH" \
    "MONITORS" "  CONTOUR(U)" "PLOTS" "  CONTOUR(U)" "  TABLE(U)" "END"
  timeout 60 "$quorvex" -B -X mon.pde > out.txt 2> err.txt
  expect_status $? 0
  python3 "$(dirname "$0")/../plots/plotfile_reader.py" mon.pgx > groups.txt
  expect_order groups.txt '^header 2 0 0$' "^group 1: 2 'CONTOUR\(U\)'" '^end$'
  DISPLAY= timeout 20 "$quorvex" -V mon.pgx > out.txt 2> err.txt
  grep -q . err.txt && fail "messages while showing mon.pgx: $(cat err.txt)"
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
  # factor for the grid and 8 solves a pass, the monitors and plots of every mode, and the
  # eigenvalue file with the four wanted values near 2, 5, 5 and 8 pi^2.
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
  [ "$(grep -c '^CG END: converged' quorvex.dbg)" -eq $((8 * passes)) ] ||
    fail "$(grep -c '^CG END' quorvex.dbg) solves in $passes passes of 8 modes"
  [ "$(grep -c '^ *SUBSPACE EIGENVALUES$' quorvex.dbg)" -eq "$passes" ] || fail "reduced eigenvalues not in the debug file"
  expect_order four.eig '^four\.pde ' '^EIGENVALUES$' '^   1:  19\.7[0-9]+$' '^   2:  49\.[0-9]+$' \
    '^   3:  49\.[0-9]+$' '^   4:  7[89]\.[0-9]+$'
  [ "$(grep -c ':' four.eig)" -eq 5 ] || fail "not four eigenvalues in four.eig"
  # ITERATE 1: every solve ends short of its tolerance and says so, naming its mode.
  modes short "  MODES = 1" "  ITERATE = 1"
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
layered_plots)
  # A layered block with U = x + 2y + 3z on its whole boundary: the solve reproduces the linear
  # field (to the iterative solve's tolerance), the printed contour on z = 0.5 holds x + 2y + 1.5 on its grid, the printed
  # elevation along y = z = 0.5 holds 2.5 + distance, and the plot file reads back with one
  # group of the three plots, the node and cell counts of the mesh in its header.
  script block "TITLE 'block'" "COORDINATES CARTESIAN3" "VARIABLES U" "EQUATIONS" \
    "  U: DIV(GRAD(U)) = 0" "EXTRUSION" "  SURFACE 'BOTTOM' Z = 0" "  LAYER 'LOWER'" \
    "  SURFACE 'MIDDLE' Z = 0.4" "  LAYER 'UPPER'" "  SURFACE 'TOP' Z = 1" "BOUNDARIES" \
    "  SURFACE 1 VALUE(U) = X + 2*Y + 3*Z" "  SURFACE 3 VALUE(U) = X + 2*Y + 3*Z" "  REGION 1" \
    "    START(0,0) VALUE(U) = X + 2*Y + 3*Z LINE TO (2,0) TO (2,1) TO (0,1) TO FINISH" \
    "PLOTS" "  CONTOUR(U) ON Z = 0.5 PRINT" "  SURFACE(U) ON Z = 0.5" \
    "  ELEVATION(U) FROM (0,0.5,0.5) TO (2,0.5,0.5) PRINT" "  CDF(U)" "END"
  timeout 60 "$quorvex" -B -X block.pde > out.txt 2> err.txt
  expect_status $? 0
  expect_order block.log '\| GRID 1 Nodes=[0-9]+ Cells=[0-9]+ RMS ERR=' '\| --DONE--$'
  # read_table FILE: the printed blocks as "name value" lines.
  read_table() {
    awk '/^}/ { body = 1; next } !body || /^\{ Integral=/ { next }
         /^ [A-Z]+ *[0-9]*$/ || /^ DATA/ { name = $1; next }
         { for (i = 1; i <= NF; i++) print name, $i }' "$1"
  }
  read_table block.p01 | awk '
    $1 == "X" { x[nx++] = $2 } $1 == "Y" { y[ny++] = $2 } $1 == "DATA" { v[nv++] = $2 }
    END {
      if (nx < 2 || ny < 2 || nv != nx * ny) { print "table " nx " x " ny ", " nv " values"; exit 1 }
      for (j = 0; j < ny; j++) for (i = 0; i < nx; i++) {
        want = x[i] + 2 * y[j] + 1.5; got = v[j * nx + i]
        if (got - want > 1e-5 || want - got > 1e-5) { print "at " x[i] ", " y[j] ": " got; exit 1 }
      }
    }' || fail "the contour on z = 0.5"
  # The ends of the line are found to the single-precision local coordinates of the point
  # finder.
  read_table block.p03 | awk '
    $1 == "DISTANCE" { d[nd++] = $2 } $1 == "DATA" { v[nv++] = $2 }
    END {
      if (nd < 10 || nv != nd || d[0] != 0 || d[nd - 1] < 2 - 1e-5 || d[nd - 1] > 2 + 1e-5) { print nd " distances to " d[nd - 1] ", " nv " values"; exit 1 }
      for (i = 0; i < nd; i++) {
        want = 2.5 + d[i]
        if (v[i] - want > 1e-5 || want - v[i] > 1e-5) { print "at " d[i] ": " v[i]; exit 1 }
      }
    }' || fail "the elevation along y = z = 0.5"
  # The netCDF export of the block: a 51 x 51 x 51 grid over its box holding the field (in
  # single precision).
  /usr/bin/python3 - <<'PY' || fail "the 3D netCDF export"
import sys, warnings
import netCDF4, numpy
warnings.simplefilter("ignore")
d = netCDF4.Dataset("block_01.cdf")
x, y, z, u = (d.variables[k][:] for k in ("X", "Y", "Z", "U"))
X, Y, Z = numpy.meshgrid(x, y, z, indexing="ij")
error = float(numpy.abs(u - (X + 2 * Y + 3 * Z)).max())
print(d.file_format, u.shape, error)
sys.exit(0 if d.file_format == "NETCDF3_CLASSIC" and u.shape == (51, 51, 51) and error < 1e-5 else 1)
PY
  python3 "$(dirname "$0")/../plots/plotfile_reader.py" block.pgx > groups.txt
  expect_order groups.txt '^header 3 0 0$' "^group 3: 1 'CONTOUR\(U\)' .*, 2 'SURFACE\(U\)' .*, 3 'ELEVATION\(U\)' " '^end$'
  nodes=$(sed -n 's/.*GRID 1 Nodes=\([0-9]*\) Cells=\([0-9]*\).*/\1 \2/p' block.log)
  python3 - "$nodes" <<'PY' || fail "the plot file's counts are not the mesh's ($nodes)"
import struct, sys
want = [int(w) for w in sys.argv[1].split()]
data = open("block.pgx", "rb").read()
pos = 0
for _ in range(2):
    n = struct.unpack_from("<H", data, pos)[0]
    pos += 2 + n
pos += 6
sys.exit(0 if list(struct.unpack_from("<ii", data, pos)) == want else 1)
PY
  ;;
exports_round_trip)
  # -Laplace u = 1 on the unit square, u = 0 on its sides, exported as netCDF, TECPLOT and a
  # transfer file: the netCDF grid and the TECPLOT zone hold the series value 0.0736713532815138
  # of the centre as their largest value, and a second script reading the transfer file gets
  # that value at the centre and the series integral 0.0351442537428728 back.
  here=$(dirname "$0")
  script unit "TITLE 'unit load'" "SELECT" "  NGRID = 20" "  REGRID = OFF" "  ERRLIM = 1e-5" \
    "VARIABLES" "  U" "EQUATIONS" "  U: DIV(GRAD(U)) + 1 = 0" "BOUNDARIES" "  REGION 1" \
    "    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH" \
    "PLOTS" "  CDF(U)" "  TRANSFER(U) FILE \"unit.xfr\"" "  TECPLOT(U)" "END"
  timeout 60 "$quorvex" -B -X unit.pde > out.txt 2> err.txt
  expect_status $? 0
  expect_order unit.log '\| GRID 1 Nodes=' '\| --DONE--$' '\| END$'
  /usr/bin/python3 - <<'PY' || fail "the netCDF export"
import sys, warnings
import netCDF4
warnings.simplefilter("ignore")
d = netCDF4.Dataset("unit_01.cdf")
x, y, u = d.variables["X"][:], d.variables["Y"][:], d.variables["U"][:]
ok = d.file_format == "NETCDF3_CLASSIC" and abs(x[25] - 0.5) < 1e-7 and abs(y[25] - 0.5) < 1e-7
ok = ok and abs(float(u[25, 25]) - 0.0736713532815138) < 2e-5 and abs(float(u[0, 0])) < 1e-9
print(d.file_format, x[25], y[25], u[25, 25], u[0, 0])
sys.exit(0 if ok else 1)
PY
  /usr/bin/python3 "$here/../plots/tecplot_check.py" unit_03.dat > zones.txt
  awk -F'|' '/^MATERIAL 1 / { split($4, r, "[=:]"); if (r[3] - 0.0736713532815138 < 2e-5 && 0.0736713532815138 - r[3] < 2e-5) ok = 1 }
             END { exit ok ? 0 : 1 }' zones.txt || { fail "the TECPLOT zone"; cat zones.txt; }
  script reuse "TITLE 'reuse'" "SELECT" "  NGRID = 10" "VARIABLES" "  V" "DEFINITIONS" \
    "  TRANSFER(\"unit.xfr\", W)" "EQUATIONS" "  V: DIV(GRAD(V)) + 1 = 0" "BOUNDARIES" "  REGION 1" \
    "    START(0,0) VALUE(V) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH" "PLOTS" \
    "  SUMMARY PRINT" "    REPORT(VAL(W, 0.5, 0.5)) REPORT(INTEGRAL(W))" "END"
  timeout 60 "$quorvex" -B -X reuse.pde > out.txt 2> err.txt
  expect_status $? 0
  expect_line reuse.p01 '^ VAL\(W, 0\.5, 0\.5\)= +0\.07367(1|2)$'
  expect_line reuse.p01 '^ INTEGRAL\(W\)= +0\.03514(4|5)$'
  ;;
adaptive_refinement)
  # The corner singularity u = r^(2/3) sin(2 theta / 3) of an L-shaped domain as the value on
  # its boundary (ATAN2 gives angles in [0, 2 pi)): refined from a coarse first grid, ORDER 1
  # and 2 end within GRIDLIMIT with an L2 error near ERRLIM times the solution's size, their
  # smallest cells at the re-entrant corner (0, 0); -Laplace u = 1 on the same shape put its
  # finest cells at that corner too.
  here=$(dirname "$0")
  singular() {  # singular NAME ORDER
    script "$1" "TITLE 'corner'" "SELECT" "  ORDER = $2" "  ERRLIM = 1e-3" "VARIABLES" "  U" \
      "DEFINITIONS" "  R = SQRT(X^2 + Y^2)" "  EXACT = R^(2/3)*SIN(2*ATAN2(Y, X)/3)" "EQUATIONS" \
      "  U: DIV(GRAD(U)) = 0" "BOUNDARIES" "  REGION 1" \
      "    START(0,0) VALUE(U) = EXACT LINE TO (1,0) TO (1,1) TO (-1,1) TO (-1,-1) TO (0,-1) TO FINISH" \
      "PLOTS" "  SUMMARY PRINT" "    REPORT(SQRT(INTEGRAL((U - EXACT)^2)))" "  TRANSFER(U) FILE \"$1.xfr\"" "END"
  }
  corner_cells() {  # corner_cells FILE X Y: the smallest cell lies at (X, Y), 100 times below the largest
    python3 "$here/transfer_cells.py" "$1" | awk -v x="$2" -v y="$3" '
      { d = ($1 - x) * ($1 - x) + ($2 - y) * ($2 - y); if (d > 1e-4 || $3 < 100) { print; exit 1 } }' ||
      fail "the smallest cells of $1 are not at ($2, $3)"
  }
  for order in 1 2; do
    singular corner$order $order
    timeout 60 "$quorvex" -B -X corner$order.pde > out.txt 2> err.txt
    expect_status $? 0
    [ "$(grep -c '| GRID [0-9]* Nodes=' corner$order.log)" -ge 3 ] || fail "ORDER $order did not refine"
    grep -q '| GRID 9 ' corner$order.log && fail "ORDER $order passed GRIDLIMIT"
    awk -F= '/SQRT\(INTEGRAL/ { if ($2 + 0 > 5e-4 || $2 + 0 <= 0) { print; exit 1 } found = 1 }
             END { exit found ? 0 : 1 }' corner$order.p01 || fail "ORDER $order: L2 error $(cat corner$order.p01)"
    corner_cells corner$order.xfr 0 0
  done
  script load "TITLE 'L'" "SELECT" "  ORDER = 1" "VARIABLES" "  U" "EQUATIONS" "  U: DIV(GRAD(U)) + 1 = 0" \
    "BOUNDARIES" "  REGION 1" \
    "    START(0,0) VALUE(U) = 0 LINE TO (2,0) TO (2,1) TO (1,1) TO (1,2) TO (0,2) TO FINISH" \
    "PLOTS" "  TRANSFER(U) FILE \"load.xfr\"" "END"
  timeout 60 "$quorvex" -B -X load.pde > out.txt 2> err.txt
  expect_status $? 0
  corner_cells load.xfr 1 1
  # A block of tetrahedra: one regrid (GRIDLIMIT 2) lowers the L2 error of a manufactured
  # solution below that of the first grid alone.
  block() {  # block NAME SELECT-LINE
    script "$1" "TITLE 'block'" "COORDINATES CARTESIAN3" "SELECT" "  ERRLIM = 8e-5" "  $2" \
      "VARIABLES U" "DEFINITIONS" "  EXACT = X*(1 - X)*Y*(1 - Y)*Z*(1 - Z)*64" \
      "  F = -(DXX(EXACT) + DYY(EXACT) + DZZ(EXACT))" "EQUATIONS" "  U: DIV(GRAD(U)) + F = 0" \
      "EXTRUSION Z = 0, 1" "BOUNDARIES" "  SURFACE 1 VALUE(U) = 0" "  SURFACE 2 VALUE(U) = 0" \
      "  REGION 1" "    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH" \
      "PLOTS" "  SUMMARY PRINT" "    REPORT(SQRT(INTEGRAL((U - EXACT)^2)))" "END"
  }
  block once "REGRID = OFF"
  block twice "GRIDLIMIT = 2"
  for run in once twice; do
    timeout 120 "$quorvex" -B -X $run.pde > out.txt 2> err.txt
    expect_status $? 0
  done
  expect_order twice.log '\| GRID 1 ' '\| GRID 2 ' '\| GRID LIMIT$'
  awk -F= 'FNR == 1 { file++ } /SQRT\(INTEGRAL/ { e[file] = $2 + 0 }
           END { if (!(e[2] > 0 && e[2] < 0.8 * e[1])) { print e[1], e[2]; exit 1 } }' once.p01 twice.p01 ||
    fail "the regrid of the block did not lower its error"
  ;;
eigen_refinement)
  # The Dirichlet Laplacian of the unit square, MODES 4, refined from a coarse first grid:
  # the run ends within GRIDLIMIT with 2 pi^2, 5 pi^2 (twice) and 8 pi^2, each approached
  # from above, to 0.1 percent.
  good modes "SELECT" "  MODES = 4" "  ORDER = 1" "  ERRLIM = 1e-3"
  sed -i 's/DIV(GRAD(U)) = 0/DIV(GRAD(U)) + LAMBDA*U = 0/' modes.pde
  timeout 180 "$quorvex" -B -X modes.pde > out.txt 2> err.txt
  expect_status $? 0
  [ "$(grep -c '| GRID [0-9]* Nodes=' modes.log)" -ge 3 ] || fail "the run did not refine"
  grep -q 'GRID LIMIT' modes.log && fail "the run reached GRIDLIMIT"
  awk 'BEGIN { pi2 = 3.14159265358979 ^ 2; want[1] = 2 * pi2; want[2] = want[3] = 5 * pi2; want[4] = 8 * pi2 }
       /^ *[1-4]: / { k = $1 + 0; v = $2 + 0; n++
         if (v < want[k] || v > want[k] * 1.001) { print "mode " k ": " v; exit 1 } }
       END { if (n != 4) { print n " eigenvalues"; exit 1 } }' modes.eig || fail "eigenvalues $(cat modes.eig)"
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
printed_answers)
  # Printed tables read back against known answers: the unit load's centre value on the
  # square, over a box that spans the domain; a linear field exact at every point of both
  # the CONTOUR print and the TABLE export, to the solve's tolerance. The status pad counts
  # the grid's nodes as the log does.
  here=$(dirname "$0")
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
heat_closed_form)
  # u_t = Laplace u on the unit square from u0 = sin(pi x) sin(pi y), u = 0 on its sides, with
  # the default settings (adaptive in time and in space): at each plot time the summary holds
  # u(1/2, 1/2) and the L2 error against exp(-2 pi^2 t) u0 within a few per cent (the default
  # TCENTER 2/3 is first order), and the closed form evaluated at that very time.
  here=$(dirname "$0")
  summary="  SUMMARY PRINT\n    REPORT(T) REPORT(VAL(U, 0.5, 0.5)) REPORT(VAL(EXACT, 0.5, 0.5))"
  summary="$summary REPORT(SQRT(INTEGRAL((U - EXACT)^2)) / SQRT(INTEGRAL(EXACT^2)))"
  sed -e '/@order@/d' -e '/@ngrid@/d' -e 's/@select@//' -e 's/@end@/0.1/' -e 's/@by@//' \
    -e "s|@plots@|PLOTS\n  FOR T = 0.05 0.1\n$summary|" "$here/heat.pde" > heat.pde
  timeout 300 "$quorvex" -B -X heat.pde > out.txt 2> err.txt
  expect_status $? 0
  expect_order heat.log '\| Step 1 Time=' '\| Step [0-9]+ Time= *0?\.050* ' '\| Step [0-9]+ Time= *0?\.10* ' \
    '\| --DONE--$' '\| END$'
  closed_form heat.p01_1 0.05 'exp(-2 * pi * pi * t)' 0.06
  closed_form heat.p01_2 0.1 'exp(-2 * pi * pi * t)' 0.06
  # A source that grows the mode sin(3 pi x) sin(3 pi y) from nothing, u = S1 + t S3: the
  # regrids after accepted steps coarsen the grid made for S1 where it is finer than the run
  # needs, then refine it several times in mid-run as S3 grows, each carrying the time state
  # to the new nodes, and the error stays below one per cent.
  script grow "TITLE 'growing mode'" "VARIABLES" "  U" "DEFINITIONS" "  S1 = SIN(PI*X)*SIN(PI*Y)" \
    "  S3 = SIN(3*PI*X)*SIN(3*PI*Y)" "  EXACT = S1 + T*S3" "  F = 2*PI^2*S1 + (1 + 18*PI^2*T)*S3" \
    "INITIAL VALUES" "  U = S1" "EQUATIONS" "  U: DIV(GRAD(U)) + F = DT(U)" "BOUNDARIES" "  REGION 1" \
    "    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH" "TIME 0 TO 1" "PLOTS" \
    "  FOR T = 0.5 1" "$(printf "$summary")" "END"
  timeout 300 "$quorvex" -B -X grow.pde > out.txt 2> err.txt
  expect_status $? 0
  sed -n 's/.*| Step [0-9]* Time= *\([0-9.e+-]*\) .* Nodes=\([0-9]*\) .*/\1 \2/p' grow.log | awk '
    NR == 1 || $2 < least { least = $2 } $2 > last && NR > 1 && $1 < 0.9 { rises++ } { last = $2 }
    END { if (rises < 2 || last <= least) { print rises " rises, " least " to " last " nodes"; exit 1 } }' ||
    fail "the grid did not change in mid-run: $(grep -c '| Step' grow.log) steps"
  closed_form grow.p01_1 0.5 '1 + t' 0.01
  closed_form grow.p01_2 1 '1 + t' 0.01
  ;;
history_printed)
  # The cooling plate of tests/scripts/history.pde (u = 1 on 2 x 1, u = 0 on its sides): the
  # history print holds a time for the start and for every step, from 0 to 1, and the values
  # at both AT points against the series solution
  #   u = sum over odd m, n of 16 / (pi^2 m n) sin(m pi x / 2) sin(n pi y) exp(-pi^2 (m^2/4 + n^2) t):
  # to 3 per cent while t <= 0.1 (the first-order default TCENTER slows the decay a little),
  # from t = 0.5 to 1 the decay at the rate pi^2 (1/4 + 1) of the first mode to 5 per cent,
  # its shape making the ratio of the two points sqrt 2 at t = 1, and 2*u twice u. The
  # summary prints its report lines at each plot time, and the plot file reads back whole.
  here=$(dirname "$0")
  cp "$here/history.pde" .
  timeout 120 "$quorvex" -B -X history.pde > out.txt 2> err.txt
  expect_status $? 0
  expect_order history.log '\| Step 1 Time=' '\| Step [0-9]+ Time= *1\.0* ' '\| --DONE--$' '\| END$'
  steps=$(grep -c '| Step [0-9]* Time=' history.log)
  /usr/bin/python3 - "$steps" <<'PY' || fail "the history print history.p02"
import math, re, sys
text = open("history.p02").read()
heads = re.findall(r"\n (T  \d+|DATA \{[^}]*\})\n", text)
bodies = re.split(r"\n (?:T  \d+|DATA \{[^}]*\})\n", text)[1:]
numbers = [[float(w) for w in b.split("{")[0].split()] for b in bodies]
times = numbers[0]
def series(x, y, t):
    s = 0.0
    for m in range(1, 400, 2):
        for n in range(1, 400, 2):
            e = math.pi ** 2 * (m * m / 4 + n * n) * t
            if e > 60: break
            s += 16 / (math.pi ** 2 * m * n) * math.sin(m * math.pi * x / 2) * math.sin(n * math.pi * y) * math.exp(-e)
    return s
faults = []
if heads[0] != "T  %d" % (int(sys.argv[1]) + 1) or times[0] != 0 or times[-1] != 1 or times != sorted(times):
    faults.append("times: %s, %d from %g to %g" % (heads[0], len(times), times[0], times[-1]))
values = {}
for head, v in zip(heads[1:], numbers[1:]):
    m = re.fullmatch(r"DATA \{ T : (u|2\*u) AT \(([^,]+),([^)]+)\) \}", head)
    if m is None or len(v) != len(times):
        faults.append("%s: %d values" % (head, len(v)))
        continue
    values[m.group(1), float(m.group(2)), float(m.group(3))] = v
points = [(0.5, 0.5), (1.5, 0.25)]
rate = math.pi ** 2 * 1.25
for x, y in points:
    u, twice = values.get(("u", x, y)), values.get(("2*u", x, y))
    if u is None or twice is None:
        faults.append("no histories at (%g, %g)" % (x, y))
        continue
    if u[0] != 1 or any(abs(b - 2 * a) > 1e-9 * abs(a) for a, b in zip(u, twice)):
        faults.append("u(0) = %g at (%g, %g), or 2*u not twice u" % (u[0], x, y))
    for t, got in zip(times, u):
        want = series(x, y, t)
        if 0 < t <= 0.1 and abs(got - want) > 0.03 * want:
            faults.append("u(%g, %g, %g) = %.6g, series %.6g" % (x, y, t, got, want))
            break
    half = times.index(0.5) if 0.5 in times else None
    if half is None or abs(math.log(u[half] / u[-1]) / 0.5 - rate) > 0.05 * rate:
        faults.append("the decay at (%g, %g) from t = 0.5 to 1" % (x, y))
if len(values) == 4:
    ratio = values["u", 0.5, 0.5][-1] / values["u", 1.5, 0.25][-1]
    if abs(ratio - math.sqrt(2)) > 1e-3 * math.sqrt(2):
        faults.append("the ratio of the points at t = 1 is %g" % ratio)
print("\n".join(faults))
sys.exit(1 if faults else 0)
PY
  k=1
  for t in '0\.0' '0\.5' '1\.0'; do
    [ -f history.p01_$k ] || { fail "no summary history.p01_$k"; break; }
    expect_order history.p01_$k "^ Time +$t\$" '^}$' '^ Totals$' "^ time= +$t\$" \
      '^ twice K= +2\.0$' '^ cooling$'
    k=$((k + 1))
  done
  /usr/bin/python3 "$here/../plots/plotfile_reader.py" history.pgx > groups.txt
  expect_order groups.txt '^header 2 0 1$' "^group 2: 1 'Totals' [0-9/]+, 2 'HISTORY\(u, 2\*u\)' " '^end$'
  ;;
time_exports)
  # The heat equation exported at t = 0.05 and 0.1, once each (the end of the run is the last
  # export time, so the plots at the end add nothing): the netCDF records hold those times
  # and u on the grid against the closed form
  # exp(-2 pi^2 t) sin(pi x) sin(pi y) to 5 per cent of its peak; the TECPLOT file one zone
  # per export with its time and the peak; each TABLE file its time and values; and a second
  # script reading the last transfer file gets the peak and the integral 4 / pi^2 of the
  # closed form at t = 0.1.
  here=$(dirname "$0")
  sed -e '/@order@/d' -e '/@ngrid@/d' -e 's/@select@//' -e 's/@end@/0.1/' -e 's/@by@//' \
    -e 's|@plots@|PLOTS\n  FOR T = 0.05 0.1\n  CDF(U)\n  TECPLOT(U)\n  TABLE(U)\n  TRANSFER(U) FILE "heat.xfr"|' \
    "$here/heat.pde" > heat.pde
  timeout 300 "$quorvex" -B -X heat.pde > out.txt 2> err.txt
  expect_status $? 0
  expect_order heat.log '\| Step 1 Time=' '\| Step [0-9]+ Time= *0?\.10* ' '\| --DONE--$' '\| END$'
  /usr/bin/python3 - <<'PY' || fail "the netCDF export heat_01.cdf"
import math, sys, warnings
import netCDF4, numpy
warnings.simplefilter("ignore")
d = netCDF4.Dataset("heat_01.cdf")
t, x, y, u = (d.variables[k][:] for k in ("T", "X", "Y", "U"))
X, Y = numpy.meshgrid(x, y, indexing="ij")
faults = []
if d.file_format != "NETCDF3_CLASSIC" or u.shape != (2, 51, 51) or d.dimensions["T"].isunlimited() is False:
    faults.append("%s, values %s" % (d.file_format, u.shape))
elif numpy.abs(t - numpy.array([0.05, 0.1])).max() > 1e-7:
    faults.append("record times %s" % t)
else:
    for k in range(2):
        peak = math.exp(-2 * math.pi ** 2 * float(t[k]))
        error = float(numpy.abs(u[k] - peak * numpy.sin(numpy.pi * X) * numpy.sin(numpy.pi * Y)).max())
        if error > 0.05 * peak:
            faults.append("record %d at t = %g: error %g of %g" % (k + 1, t[k], error, peak))
    low, high = d.variables["U"].valid_range
    if low > float(u.min()) or high < float(u.max()):
        faults.append("valid_range %g %g" % (low, high))
if faults:
    print("\n".join(faults))
sys.exit(1 if faults else 0)
PY
  /usr/bin/python3 "$here/../plots/tecplot_check.py" heat_02.dat > zones.txt
  awk -F'|' 'BEGIN { want[1] = 0.05; want[2] = 0.1; pi = 3.14159265358979 }
    /^blocks / { blocks = $0 } /^MATERIAL 1 TIME=/ {
      n++; t = substr($1, 17) + 0; split($4, r, "[=:]"); peak = exp(-2 * pi * pi * t)
      if (t != want[n] || (r[3] - peak) ^ 2 > (0.05 * peak) ^ 2 || r[2] > 1e-9) bad = 1 }
    END { exit blocks == "blocks 2" && n == 2 && !bad ? 0 : 1 }' zones.txt ||
    { fail "the TECPLOT zones"; cat zones.txt; }
  k=1
  for t in 0.05 0.1; do
    [ -f heat_03_$k.tbl ] || { fail "no table heat_03_$k.tbl"; break; }
    expect_line heat_03_$k.tbl "^ Time +0?${t/./\\.}\$"
    table heat_03_$k.tbl 'pi = 3.14159265358979; peak = exp(-2 * pi * pi * '"$t"')
      for (j = 1; j <= ny; ++j) for (i = 1; i <= nx; ++i) {
        e = v[j, i] - peak * sin(pi * x[i]) * sin(pi * y[j])
        if (e * e > (0.05 * peak) ^ 2) { print "u(" x[i] ", " y[j] ") = " v[j, i]; exit 1 } }'
    k=$((k + 1))
  done
  [ -e heat_03_3.tbl ] && fail "a third table heat_03_3.tbl"
  expect_line heat.xfr '^ Time +0?\.1$'
  script reuse "TITLE 'reuse'" "VARIABLES" "  V" "DEFINITIONS" "  TRANSFER(\"heat.xfr\", W)" \
    "EQUATIONS" "  V: DIV(GRAD(V)) + 1 = 0" "BOUNDARIES" "  REGION 1" \
    "    START(0,0) VALUE(V) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH" "PLOTS" \
    "  SUMMARY PRINT" "    REPORT(VAL(W, 0.5, 0.5)) REPORT(INTEGRAL(W))" "END"
  timeout 60 "$quorvex" -B -X reuse.pde > out.txt 2> err.txt
  expect_status $? 0
  awk -v u="$(report reuse.p01 'VAL(W, 0.5, 0.5)')" -v i="$(report reuse.p01 'INTEGRAL(W)')" '
    BEGIN { pi = 3.14159265358979; peak = exp(-0.2 * pi * pi)
      exit (u - peak) ^ 2 < (0.05 * peak) ^ 2 && (i - 4 / pi ^ 2 * peak) ^ 2 < (0.05 * 4 / pi ^ 2 * peak) ^ 2 ? 0 : 1 }' ||
    { fail "the transfer file read back"; cat reuse.p01; }
  ;;
*) echo "unknown case $case_name"; exit 2 ;;
esac
[ "$failures" -eq 0 ] || { echo "--- out"; cat out.txt 2>/dev/null; echo "--- err"; cat err.txt 2>/dev/null; exit 1; }
echo "ok"
