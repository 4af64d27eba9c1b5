// rdtable: TABLE references and TRANSFER definitions. A file is read through a reader with
// a tokenizer of its own, macro input off, so that the script's characters and tokens come
// on as if nothing had been read; its lexical errors go where the parse's go, and it closes
// the file on every way out, a parse error included.
#include "script/rdtable.h"
#include "graphics/windat.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "domain/domain.h"
#include "fem/basisfun.h"
#include "graphics/display.h"
#include "mesh/mesh2.h"
#include "mesh/mesh3_nabors.h"
#include "mesh/meshes.h"
#include "mesh/mfinder.h"
#include "problem/pdedat.h"
#include "runtime/vem.h"
#include "script/gpmin.h"
#include "script/mtokeniz.h"
#include "script/parsectx.h"
#include "script/rdexpr.h"
#include "symbolic/formulas.h"
#include "symbolic/symdat.h"
#include "symbolic/tabledat.h"
#include "symbolic/trees.h"
#include "symbolic/xferdat.h"

namespace {

using K = symtab_idkind;

// The token of "-": the single characters start at "!" in the order ! # $ % & ( ) * + , -
constexpr int minus_token = mtokeniz_bang + 10;

pde* P() { return pdedat_current; }

[[noreturn]] void err(const textloc& where, const char* message) {
  pdedat_parse_err(P(), where, message);
}

tabledat& tables() {
  symdat& s = *P()->sym;
  if (s.defs == nullptr) s.defs = formulas_new();
  return s.defs->parameters.tables;
}

// Opens the file as written, else in the problem's directory; path gets the name that
// opened. 0 when neither opens.
uint16_t open_named(const strings& name, strings& path) {
  strings_copyto(path, name);
  uint16_t stream = name.length > 0 ? textin_open_text(path, false) : 0;
  if (stream == 0 && name.length > 0 && name.text[0] != '/' && pdedat_live(P())) {
    strings_copyto(path, P()->directory);
    strings_addto(path, name);
    stream = textin_open_text(path, false);
  }
  return stream;
}

// The tokens of one file.
class file_reader {
 public:
  file_reader(uint16_t stream, const mtokeniz_state& parse) : stream_(stream) {
    mtokeniz_set_error(tokens_, parse.error_hook, parse.error_owner);
  }
  ~file_reader() { textin_close_text(stream_); }
  file_reader(const file_reader&) = delete;
  file_reader& operator=(const file_reader&) = delete;

  int next() { return code_ = mtokeniz_token(tokens_, stream_); }
  int code() const { return code_; }
  // Where the last token starts: the place of every error in the file.
  const textloc& at() const { return tokens_.tok.start; }
  // The text of the last token.
  const strings& text() const { return tokens_.tok.text; }
  [[noreturn]] void fail(const char* message) const { err(at(), message); }
  void skip_line() { gpmin_next_mline(*tokens_.macros, stream_); }

  bool integer_token() const { return code_ == mtokeniz_integer || code_ == mtokeniz_hex; }
  // The last token is the identifier word, compared without regard to case.
  bool is_word(const char* word) const {
    return code_ == mtokeniz_ident &&
           strings_compare_case(strings_text(tokens_.tok.text), word) == 0;
  }

  // A number, a real or an integer, with any count of minus signs before it.
  double number() {
    bool negative = false;
    for (next(); code_ == minus_token; next()) negative = !negative;
    double v = 0;
    if (integer_token())
      v = tokens_.tok.integer;
    else if (code_ == mtokeniz_short_real || code_ == mtokeniz_long_real)
      v = tokens_.tok.real;
    else
      fail("Bad table item");
    return negative ? -v : v;
  }
  int32_t integer(const char* message) {
    next();
    if (!integer_token()) fail(message);
    integer_at_ = at();
    return tokens_.tok.integer;
  }
  // Where the last integer read by integer() starts.
  const textloc& integer_at() const { return integer_at_; }

 private:
  uint16_t stream_;
  mtokeniz_state tokens_{};  // its own: the parse's tokenizer stands where it stood
  int code_ = 0;
  textloc integer_at_{};
};

// ---- Tables -----------------------------------------------------------------------------

// The dependency code of a name: the coordinate's axis, 4 + a variable's number, 100 + a
// parameter's number; 0 when the name cannot be a table axis.
uint16_t dependency(const symtab_idrec* r) {
  if (r == nullptr) return 0;
  switch (r->kind) {
    case K::coordnam:
      return r->number >= 1 && r->number <= 4 ? static_cast<uint16_t>(r->number) : 0;
    case K::varbnam:
      return r->number >= 1 && r->number <= 95 ? static_cast<uint16_t>(4 + r->number) : 0;
    case K::paramnam:
      return r->number >= 1 && r->number <= UINT16_MAX - 100
                 ? static_cast<uint16_t>(100 + r->number)
                 : 0;
    default: return 0;
  }
}

symtab_idrec* lookup(const strings& name) {
  strings upper{};
  strings_scope hold_upper(upper);
  strings_copyto(upper, name);
  strings_upstring(upper);
  return rdexpr_find_name(upper);
}

// The axis values, each not below the one before.
void load_axis(file_reader& in, arrays& axis) {
  const int32_t count = in.integer("NO Coordinate count.");
  if (count < 1) in.fail("NO Coordinate count.");
  std::vector<float> values;
  for (int32_t i = 1; i <= count; ++i) {
    const float v = static_cast<float>(in.number());
    if (!values.empty() && v < values.back()) in.fail("Table Coordinates must be Monotonic");
    values.push_back(v);
  }
  arrays_new(axis, count);
  for (int32_t i = 1; i <= count; ++i) axis(i) = values[static_cast<size_t>(i - 1)];
}

// Values after the last one the axes call for: refused with both counts, as too few are
// refused, rather than read as if they were not there.
void refuse_surplus(file_reader& in, int64_t needed) {
  int64_t more = 0;
  textloc first{};
  for (in.next(); in.integer_token() || in.code() == mtokeniz_short_real ||
                  in.code() == mtokeniz_long_real || in.code() == minus_token;
       in.next()) {
    if (in.code() == minus_token) continue;
    if (more++ == 0) first = in.at();
  }
  if (more == 0) return;
  char text[160];
  std::snprintf(text, sizeof text, "The table holds %lld DATA values where its axes call for %lld",
                static_cast<long long>(needed + more), static_cast<long long>(needed));
  err(first, text);
}

// The values, the first axis varying fastest. They are read before anything is sized, so
// counts that a cut or garbled file cannot fill end in an error, not in an allocation.
void load_data(file_reader& in, lintabs& t) {
  int64_t total = t.dims >= 1 ? 1 : 0;
  for (int k = 0; k < t.dims; ++k) total *= t.axis[k].size;
  std::vector<float> values;
  for (int64_t i = 0; i < total; ++i) values.push_back(static_cast<float>(in.number()));
  refuse_surplus(in, total);
  size_t next = 0;
  const int32_t n1 = t.axis[0].size, n2 = t.axis[1].size, n3 = t.axis[2].size;
  if (t.dims == 1) {
    arrays_new(t.values1, n1);
    for (int32_t i = 1; i <= n1; ++i) t.values1(i) = values[next++];
  } else if (t.dims == 2) {
    array2s_new(t.values2, n2, n1);
    for (int32_t j = 1; j <= n2; ++j)
      for (int32_t i = 1; i <= n1; ++i) t.values2(j)(i) = values[next++];
  } else if (t.dims == 3) {
    array3s_new(t.values3, n3, n2, n1);
    for (int32_t k = 1; k <= n3; ++k)
      for (int32_t j = 1; j <= n2; ++j)
        for (int32_t i = 1; i <= n1; ++i) t.values3(k)(j)(i) = values[next++];
  }
}

void load_table(file_reader& in, tabledat_entry& e) {
  int axes = 0;
  for (in.next(); in.code() == mtokeniz_ident; in.next()) {
    if (in.is_word("DATA")) {
      load_data(in, e.table);
      return;
    }
    if (axes == 3) in.fail("too many table axes");
    ++axes;
    if (e.key[axes - 1] == 0) {
      if (P()->sym->ids.count < 1) in.fail("NO NAME TABLE SELECTED.");
      const uint16_t code = dependency(lookup(in.text()));
      if (code == 0) in.fail("BAD Dependency");
      e.key[axes - 1] = code;
    }
    e.table.dims = static_cast<uint16_t>(axes);
    load_axis(in, e.table.axis[axes - 1]);
  }
}

// ---- Transfer files ---------------------------------------------------------------------

// A tag line: an integer, then the tag word.
int32_t tag(file_reader& in, const char* word) {
  const int32_t n = in.integer("Invalid Transfer File");
  in.next();
  if (!in.is_word(word)) in.fail("Invalid Transfer File");
  return n;
}

void names(file_reader& in, int32_t count) {
  for (int32_t i = 1; i <= count; ++i)
    if (in.next() != mtokeniz_ident) in.fail("Invalid Transfer File");
}

// A basis code of cells of the dimension: a line, triangle or tetrahedron basis.
bool cell_basis(int32_t code, int32_t dimension) {
  if (code < basisfun_index(basisfun_code::lin2) || code > basisfun_index(basisfun_code::tet20))
    return false;
  return basisfun_dimension[code] == dimension;
}

void load_transfer(file_reader& in, xferdat_entry& e) {
  in.next();
  if (!in.is_word("Quorvex")) in.fail("Invalid Transfer File");
  in.skip_line();
  in.skip_line();
  const int32_t dimension = tag(in, "DIMENSIONS");
  if (dimension < 1 || dimension > 3) in.fail("Invalid Transfer File");
  names(in, dimension);
  const int32_t basis = tag(in, "BASIS");
  if (!cell_basis(basis, dimension)) err(in.integer_at(), "Invalid Transfer File");
  const int32_t dof = tag(in, "DOF");
  if (basisfun_functions[basis] != dof) err(in.integer_at(), "Invalid Transfer File");
  const int32_t fields = tag(in, "VARIABLES");
  if (fields < 0) in.fail("Invalid Transfer File");
  names(in, fields);
  e.dimension = static_cast<uint16_t>(dimension);
  meshes& mesh = *e.mesh;
  mesh.dom->dim1 = dimension == 1 ? 1 : 0;
  mesh.dom->dim2 = dimension == 2 ? 1 : 0;
  mesh.dom->dim3 = dimension == 3 ? 1 : 0;
  mesh.basis = mesh.new_basis = basisfun_code_of(static_cast<uint8_t>(basis));
  vector2d_new(e.values, fields, fields);
  int32_t offset = 0;
  for (uint16_t block = 1;; ++block) {
    const int32_t k = tag(in, "NODES");
    if (k <= 0) break;
    for (int32_t i = 1; i <= k; ++i) {
      double x[3] = {0, 0, 0};
      for (int32_t a = 0; a < dimension; ++a) x[a] = in.number();
      meshes_new_node(mesh, x[0], x[1], x[2], block);
      for (int32_t f = 1; f <= fields; ++f) vectord_one_more(e.values(f), in.number());
    }
    const int32_t cells = tag(in, "CELLS");
    for (int32_t i = 1; i <= cells; ++i) {
      const int32_t code = in.integer("Invalid Transfer File");
      if (!cell_basis(code, dimension)) in.fail("Invalid Transfer File");
      const int32_t c = meshes_new_cell(mesh);
      mesh.cells(c).basis = basisfun_code_of(static_cast<uint8_t>(code));
      for (int32_t j = 1; j <= dof; ++j) {
        const int32_t node = in.integer("Invalid Transfer File");
        if (node < 1 || node > k) in.fail("Invalid Transfer File");
        // A node named twice leaves the cell without its shape: no side or face of it
        // could be matched with a neighbour's.
        for (int32_t j2 = 1; j2 < j; ++j2)
          if (mesh.cells(c).nodes(j2) == offset + node) in.fail("Invalid Transfer File");
        mesh.cells(c).nodes(j) = offset + node;
        meshes_new_nodecell(mesh, offset + node, c);
      }
    }
    offset += k;
  }
  if (dimension == 2) {
    mesh2_resolve_nabors2(mesh, 0);
    mesh2_resolve_table_nabors2(mesh);
  } else if (dimension == 3) {
    meshpde3_resolve_nabors3(mesh);
    mesh3_resolve_table_nabors3(mesh);
  }
}

// A line of the problem's status pad, removed however its scope is left.
class status_line {
 public:
  explicit status_line(const char* text) : line_(display_report(P()->win->pad, 0, text)) {}
  ~status_line() {
    if (line_ != 0) display_unreport(P()->win->pad, line_);
  }
  status_line(const status_line&) = delete;
  status_line& operator=(const status_line&) = delete;
  void show(const char* text) {
    if (line_ != 0) display_report(P()->win->pad, line_, text);
  }

 private:
  uint16_t line_;
};

}  // namespace

void rdtable_table1(parsectx&, ppde_item& result, ppde_item* const* items, int) {
  VEM_TRACE("rdtable_table1_0");
  tabledat& list = tables();
  const int32_t n = list.count + 1;
  tabledat_resize(list, n, list.capacity < n ? list.capacity + 8 : list.capacity);
  tabledat_entry& e = list.at(n);
  const ppde_value& file = items[3]->value;
  const uint16_t stream = open_named(file.text, e.name);
  if (stream == 0) err(file.position, "missing table file");
  // The file is read at the closing parenthesis, once the names of the reference are known.
  textin_close_text(stream);
  trees* leaf = trees_new(trees_op::tableval, result.value.position);
  leaf->index = n;
  result.value.tree = leaf;
  result.value.integer = n;
}

void rdtable_table2(parsectx&, ppde_item& result, ppde_item* const* items, int) {
  VEM_TRACE("rdtable_table2_0");
  symtab_idrec* r = items[3]->value.ident;
  if (r != nullptr && r->kind == K::nullid) r = rdexpr_find_name(r->name);
  const uint16_t code = dependency(r);
  if (code == 0) err(items[3]->value.position, "Bad dependency selector");
  tabledat_entry& e = tables().at(result.value.integer);
  for (uint16_t& key : e.key)
    if (key == 0) {
      key = code;
      break;
    }
}

void rdtable_tablex(parsectx& pc, ppde_item& result, ppde_item* const* items, int) {
  VEM_TRACE("rdtable_tablex_0");
  const int32_t n = items[1]->value.integer;
  tabledat_entry& e = tables().at(n);
  const uint16_t stream = textin_open_text(e.name, false);
  if (stream == 0) err(items[1]->value.position, "missing table file");
  {
    file_reader in(stream, pc.reader.tokens);
    load_table(in, e);
  }
  tabledat_check(P(), tables(), n, items[1]->value.position);
  result.value.position = items[1]->value.position;
}

void rdtable_transfer1(parsectx& pc, ppde_item& result, ppde_item* const* items, int) {
  VEM_TRACE("rdtable_transfer1_0");
  xferdat& list = P()->sym->xfer;
  const int32_t n = list.count + 1;
  xferdat_resize(list, n, n);
  xferdat_entry& e = list.at(n);
  const ppde_value& file = items[3]->value;
  const uint16_t stream = open_named(file.text, e.file);
  if (stream == 0) err(file.position, "Missing Transfer File");
  e.mesh = meshes_new();
  e.mesh->dom = domain_new();
  e.mesh->owns_domain = 1;
  e.locator = mfinder_locator();
  status_line status("Read Transfer File");
  {
    file_reader in(stream, pc.reader.tokens);
    load_transfer(in, e);
  }
  status.show("Build Transfer Finder");
  mfinder_build_finder(*e.mesh);
  result.value.integer = n;
}

void rdtable_transfer2(parsectx& pc, ppde_item& result, ppde_item* const* items, int) {
  VEM_TRACE("rdtable_transfer2_0");
  xferdat_entry& e = P()->sym->xfer.at(result.value.integer);
  const textloc at = items[3]->value.position;
  ++e.names;
  if (e.names > e.values.length) err(at, "No Data For This Name");
  trees* leaf = trees_new(trees_op::xferval, at);
  leaf->index = result.value.integer;
  leaf->xfer = e.names;
  ppde_item expression{};
  expression.value.tree = leaf;
  expression.value.position = at;
  ppde_item defined{};
  rdexpr_define_name(pc, defined, *items[3], expression);
}

void rdtable_transferx(parsectx&, ppde_item&, ppde_item* const*, int) {}
