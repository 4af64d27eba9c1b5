// params: parameter records, their definitions by place, and the dependency order.
// Record and entry-array bytes are counted in vem_xmem; trees count themselves.
#include "symbolic/params.h"

#include <algorithm>
#include <vector>

#include "runtime/debug.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"
#include "symbolic/deflist.h"

static constexpr int64_t record_bytes = static_cast<int64_t>(sizeof(params_rec));

void params_trapparam() {
  VEM_TRACE("trapparam");
  vem_fatal_text("UNDEFINED PARAM");
}

static params_rec& record_of(const params& list, int32_t number) {
  if (number < 1 || number > list.count) params_trapparam();
  return *list.data[number - 1];
}

// ---- Records ----------------------------------------------------------------------------

int32_t params_new_param(params& list, const strings& name) {
  VEM_TRACE("params_new_param_0");
  if (list.count >= params_max_count) vem_fatal_text("TOO MANY PARAMETERS");
  int32_t n = deflist_append(list, 32);
  strings_copyto(list.data[n - 1]->name, name);
  return n;
}

int32_t params_new_param(params& list, const char* name) {
  strings s{};
  strings_scope hold_s(s);
  strings_copyto(s, name);
  int32_t n = params_new_param(list, s);
  return n;
}

// The slot of region r (r >= 1) in a per-region vector, grown in steps of 8 to cover it.
static trees*& region_slot(trees_vector& v, int32_t r) {
  if (r > v.length) {
    int32_t capacity = v.capacity;
    while (capacity < r) capacity += 8;
    trees_resize(v, r, capacity);
  }
  return v[r];
}

static bool has_slot(const trees_vector& v, int32_t r) {
  return r >= 1 && r <= v.length && v[r] != nullptr;
}

static int store(trees*& slot, trees* tree) {
  int replaced = slot != nullptr ? 1 : 0;
  slot = trees_free(slot);
  slot = tree;
  return replaced;
}

int params_define_param(params& list, int32_t number, int32_t region, int32_t layer, trees* tree) {
  VEM_TRACE("params_define_param_0");
  params_rec& p = record_of(list, number);
  if (region < 0 || layer < 0) vem_fatal_text("INVALID PARAM PLACE");
  int replaced;
  if (region == 0) {
    replaced = store(p.global, tree);
  } else if (layer == 0) {
    replaced = store(region_slot(p.regions, region), tree);
    p.regional = 1;
  } else {
    if (layer > p.layers.length) {
      int32_t capacity = p.layers.capacity;
      while (capacity < layer) capacity += 8;
      trees_resize(p.layers, layer, capacity);
    }
    replaced = store(region_slot(p.layers[layer], region), tree);
    p.regional = 1;
  }
  p.kind = 4;
  return replaced;
}

int params_define_string_param(params& list, int32_t number, int32_t region, int32_t layer,
                               trees* tree, strings& text) {
  VEM_TRACE("params_define_string_param_1");
  int replaced = params_define_param(list, number, region, layer, tree);
  params_rec& p = record_of(list, number);
  strings_moveto(p.text, text);
  p.kind = 8;
  return replaced;
}

int params_define_string_param(params& list, int32_t number, int32_t region, int32_t layer,
                               strings& text) {
  VEM_TRACE("params_define_string_param_0");
  // The definition itself is a string leaf, so the place counts as defined.
  record_of(list, number);
  return params_define_string_param(list, number, region, layer,
                                    trees_new_string(strings_text(text)), text);
}

void params_define_expanded_param(params& list, int32_t number, int32_t region, trees* tree) {
  VEM_TRACE("params_define_expanded_param_0");
  params_rec& p = record_of(list, number);
  if (region < 0) vem_fatal_text("INVALID PARAM PLACE");
  if (region == 0)
    store(p.expanded, tree);
  else
    store(region_slot(p.expanded_regions, region), tree);
}

// ---- Look-ups ---------------------------------------------------------------------------

// The definition in force at a place and the place it was stored for (region 0 is global,
// layer 0 the region itself).
struct param_def {
  trees* tree;
  int32_t region;
  int32_t layer;
};

static param_def def_in_force(const params_rec& p, int32_t region, int32_t layer) {
  param_def d{p.global, 0, 0};
  if (region < 1) return d;
  if (p.regional != 0 && has_slot(p.regions, region)) d = {p.regions[region], region, 0};
  if (layer >= 1 && layer <= p.layers.length && has_slot(p.layers[layer], region))
    d = {p.layers[layer][region], region, layer};
  return d;
}

trees* params_find_param_def(const params& list, int32_t number, int32_t region, int32_t layer) {
  VEM_TRACE("params_find_param_def_0");
  return def_in_force(record_of(list, number), region, layer).tree;
}

trees* params_find_param_tree(const params& list, int32_t number, int32_t region) {
  VEM_TRACE("params_find_param_tree_0");
  const params_rec& p = record_of(list, number);
  trees* t = p.expanded != nullptr ? p.expanded : p.global;
  if (region > 0 && p.regional != 0) {
    if (has_slot(p.expanded_regions, region))
      t = p.expanded_regions[region];
    else if (has_slot(p.regions, region))
      t = p.regions[region];
  }
  return t;
}

bool params_check_definition(const params& list, int32_t number, int32_t region) {
  VEM_TRACE("params_check_definition_0");
  const params_rec& p = record_of(list, number);
  return region == 0 || has_slot(p.regions, region);
}

bool params_check_layer_definition(const params& list, int32_t number, int32_t layer,
                                   int32_t region) {
  VEM_TRACE("params_check_layer_definition_0");
  const params_rec& p = record_of(list, number);
  if (region == 0) return true;
  return layer >= 1 && layer <= p.layers.length && has_slot(p.layers[layer], region);
}

// ---- Dependencies -----------------------------------------------------------------------

// The self-reference found by the last trace: parameter and region, 0 for none.
static int32_t self_param;
static int32_t self_region;

// Calls f(q) for every parameter that a tree names: param and stageparam leaves, and the
// parameter axes of table look-ups.
template <class F>
static void walk_params(const params& list, const trees* t, F&& f) {
  if (t == nullptr) return;
  if (t->opcode == trees_op::param || t->opcode == trees_op::stageparam) {
    f(t->index);
  } else if (t->opcode == trees_op::tableval) {
    if (t->index >= 1 && t->index <= list.tables.count)
      for (uint16_t key : list.tables.at(t->index).key)
        if (key > 100) f(key - 100);
  }
  if (t->opcode == trees_op::subref) return;
  for (int k = 1; k <= t->nargs && k <= 3; ++k) walk_params(list, t->slot[k], f);
}

static void trace_params(params& list, const trees* t, int32_t p, int32_t region) {
  walk_params(list, t, [&](int32_t q) {
    if (q < 1 || q > list.count) params_trapparam();
    if (q == p) {
      self_param = p;
      self_region = region;
    } else {
      vectorn_insert(list.at(p).depends, static_cast<uint16_t>(q));
    }
  });
}

// Makes every list transitively closed: the list of p becomes every parameter reachable
// from p in one step or more, ascending (p itself only when it lies on a cycle). Each
// parameter is searched over a flat copy of the traced lists, so the cost is the reachable
// part of the graph per parameter rather than pass after pass of sorted inserts.
static void close_lists(params& list) {
  int32_t n = list.count;
  if (n == 0) return;
  std::vector<int32_t> first(static_cast<size_t>(n) + 2), next;
  for (int32_t p = 1; p <= n; ++p) {
    first[p] = static_cast<int32_t>(next.size());
    const vectorn& deps = list.at(p).depends;
    for (int32_t i = 1; i <= deps.length; ++i) next.push_back(deps(i));
  }
  first[n + 1] = static_cast<int32_t>(next.size());
  // seen[q] == p: q is already in the list being built for p. Plain arrays in the loops:
  // they run over every entry of every closed list.
  std::vector<int32_t> seen_v(static_cast<size_t>(n) + 1, 0), stack_v(static_cast<size_t>(n) + 1),
      reach_v(static_cast<size_t>(n) + 1);
  int32_t* seen = seen_v.data();
  int32_t* stack = stack_v.data();
  int32_t* reach = reach_v.data();
  const int32_t* from = first.data();
  const int32_t* to = next.data();
  for (int32_t p = 1; p <= n; ++p) {
    int32_t k = 0, top = 0;
    stack[top++] = p;
    while (top > 0) {
      int32_t q = stack[--top];
      for (int32_t e = from[q]; e < from[q + 1]; ++e) {
        int32_t d = to[e];
        if (seen[d] == p) continue;
        seen[d] = p;
        reach[k++] = d;
        stack[top++] = d;
      }
    }
    if (k < 64 || static_cast<int64_t>(k) * 16 < n) {
      std::sort(reach, reach + k);
    } else {
      int32_t j = 0;
      for (int32_t q = 1; q <= n; ++q)
        if (seen[q] == p) reach[j++] = q;
    }
    vectorn& mine = list.at(p).depends;
    vectorn_resize(mine, k, std::max(mine.capacity, k));
    for (int32_t i = 1; i <= k; ++i) mine(i) = static_cast<uint16_t>(reach[i - 1]);
  }
}

// Appends each parameter after everything it depends on, each once. Marks: 0 not yet,
// 1 being placed, 2 placed. The explicit stack holds (parameter, next list position).
static void build_order(params& list) {
  vectorn_resize(list.order, 0, list.order.capacity);
  int32_t n = list.count;
  if (n == 0) return;
  uint8_t* mark = nullptr;
  int32_t* stack = nullptr;
  vem_alloc(mark, static_cast<size_t>(n) + 1);
  vem_alloc(stack, 2 * (static_cast<size_t>(n) + 1));
  for (int32_t start = 1; start <= n; ++start) {
    if (mark[start] != 0) continue;
    int32_t top = 0;
    stack[0] = start;
    stack[1] = 1;
    mark[start] = 1;
    while (top >= 0) {
      int32_t p = stack[2 * top];
      const vectorn& deps = list.at(p).depends;
      int32_t& next = stack[2 * top + 1];
      int32_t child = 0;
      while (next <= deps.length && child == 0) {
        int32_t d = deps(next++);
        if (mark[d] == 0) child = d;
      }
      if (child != 0) {
        mark[child] = 1;
        ++top;
        stack[2 * top] = child;
        stack[2 * top + 1] = 1;
      } else {
        vectorn_one_more(list.order, static_cast<uint16_t>(p));
        mark[p] = 2;
        --top;
      }
    }
  }
  vem_free(stack);
  vem_free(mark);
}

// ---- Recursion --------------------------------------------------------------------------

// A parameter recurses when it lies on a cycle of the definitions in force together at
// one place. Only the global place, the regions that hold a definition and the layers of
// a region that hold one can differ; every other place sees the global definitions.
// Places come as keys region * 2^32 + layer, ascending, the global place (key 0) first.
static void list_places(const params& list, std::vector<uint64_t>& places) {
  places.assign(1, 0);
  for (int32_t p = 1; p <= list.count; ++p) {
    const params_rec& rec = list.at(p);
    if (rec.regional != 0)
      for (int32_t r = 1; r <= rec.regions.length; ++r)
        if (rec.regions[r] != nullptr) places.push_back(static_cast<uint64_t>(r) << 32);
    for (int32_t l = 1; l <= rec.layers.length; ++l)
      for (int32_t r = 1; r <= rec.layers[l].length; ++r)
        if (rec.layers[l][r] != nullptr)
          places.push_back(static_cast<uint64_t>(r) << 32 | static_cast<uint32_t>(l));
  }
  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
}

// The graph of one place and the strong-component search over it; the arrays are reused
// from place to place. Edges of p: edges[first[p] .. first[p + 1]), its own name apart.
struct place_graph {
  std::vector<int32_t> first, edges;
  std::vector<uint8_t> names_itself;
  std::vector<int32_t> index, low, members, calls;
  std::vector<uint8_t> open;
};

// The parameter to report, with the place its definition was stored for; param 0 for none.
struct recursion {
  int32_t param;
  int32_t region;
  int32_t layer;
};

static void build_place(const params& list, place_graph& g, int32_t region, int32_t layer) {
  int32_t n = list.count;
  g.edges.clear();
  for (int32_t p = 1; p <= n; ++p) {
    g.first[p] = static_cast<int32_t>(g.edges.size());
    g.names_itself[p] = 0;
    walk_params(list, def_in_force(list.at(p), region, layer).tree, [&](int32_t q) {
      if (q < 1 || q > n) params_trapparam();
      if (q == p)
        g.names_itself[p] = 1;
      else
        g.edges.push_back(q);
    });
  }
  g.first[n + 1] = static_cast<int32_t>(g.edges.size());
}

// Strong components by an explicit-stack depth-first search (calls holds pairs of node and
// next edge). Sets least_self to the lowest parameter naming itself and least_cycle to the
// lowest one in a component of two or more; 0 when there is none.
static void search_place(place_graph& g, int32_t n, int32_t& least_self, int32_t& least_cycle) {
  least_self = 0;
  least_cycle = 0;
  std::fill(g.index.begin(), g.index.end(), 0);
  int32_t counter = 0;
  auto enter = [&](int32_t v) {
    g.index[v] = g.low[v] = ++counter;
    g.members.push_back(v);
    g.open[v] = 1;
    g.calls.push_back(v);
    g.calls.push_back(g.first[v]);
  };
  for (int32_t s = 1; s <= n; ++s) {
    if (g.index[s] != 0) continue;
    enter(s);
    while (!g.calls.empty()) {
      size_t top = g.calls.size() - 2;
      int32_t v = g.calls[top];
      int32_t at = g.calls[top + 1];
      if (at < g.first[v + 1]) {
        g.calls[top + 1] = at + 1;
        int32_t w = g.edges[at];
        if (g.index[w] == 0)
          enter(w);
        else if (g.open[w] != 0)
          g.low[v] = std::min(g.low[v], g.index[w]);
        continue;
      }
      g.calls.resize(top);
      if (!g.calls.empty()) {
        int32_t u = g.calls[g.calls.size() - 2];
        g.low[u] = std::min(g.low[u], g.low[v]);
      }
      if (g.low[v] != g.index[v]) continue;
      int32_t size = 0, least = v, w;
      do {
        w = g.members.back();
        g.members.pop_back();
        g.open[w] = 0;
        ++size;
        least = std::min(least, w);
      } while (w != v);
      if (size > 1 && (least_cycle == 0 || least < least_cycle)) least_cycle = least;
      if (size == 1 && g.names_itself[v] != 0 && (least_self == 0 || v < least_self))
        least_self = v;
    }
  }
}

// The lowest-numbered parameter that names itself in a definition in force somewhere, else
// the lowest on a longer cycle; each at the first place where it recurses.
static recursion find_recursion(const params& list) {
  int32_t n = list.count;
  recursion self{0, 0, 0}, cycle{0, 0, 0};
  if (n == 0) return self;
  std::vector<uint64_t> places;
  list_places(list, places);
  place_graph g;
  size_t slots = static_cast<size_t>(n) + 2;
  g.first.resize(slots);
  g.names_itself.resize(slots);
  g.index.resize(slots);
  g.low.resize(slots);
  g.open.resize(slots);
  g.members.reserve(slots);
  g.calls.reserve(2 * slots);
  auto keep = [&](recursion& best, int32_t p, int32_t region, int32_t layer) {
    if (p == 0 || (best.param != 0 && best.param <= p)) return;
    param_def d = def_in_force(list.at(p), region, layer);
    best = {p, d.region, d.layer};
  };
  for (uint64_t key : places) {
    auto region = static_cast<int32_t>(key >> 32);
    auto layer = static_cast<int32_t>(key & 0xffffffffu);
    build_place(list, g, region, layer);
    int32_t least_self = 0, least_cycle = 0;
    search_place(g, n, least_self, least_cycle);
    keep(self, least_self, region, layer);
    keep(cycle, least_cycle, region, layer);
  }
  return self.param != 0 ? self : cycle;
}

int32_t params_param_dependencies(params& list, int32_t* layer) {
  VEM_TRACE("params_param_dependencies_0");
  self_param = 0;
  self_region = 0;
  if (layer != nullptr) *layer = 0;
  for (int32_t p = 1; p <= list.count; ++p) {
    params_rec& rec = list.at(p);
    vectorn_resize(rec.depends, 0, rec.depends.capacity);
    trace_params(list, rec.global, p, 0);
    if (rec.regional != 0)
      for (int32_t r = 1; r <= rec.regions.length; ++r) trace_params(list, rec.regions[r], p, r);
  }
  close_lists(list);
  for (int32_t p = 1; p <= list.count; ++p) {
    params_rec& rec = list.at(p);
    const vectorn& deps = rec.depends;
    for (int32_t i = 1; i <= deps.length && rec.regional == 0; ++i)
      if (list.at(deps(i)).regional != 0) rec.regional = 1;
  }
  build_order(list);
  if (self_param != 0) return self_param * 65536 + self_region;
  recursion found = find_recursion(list);
  if (found.param == 0) return 0;
  if (layer != nullptr) *layer = found.layer;
  return found.param * 65536 + found.region;
}

params_recursion params_check_dependencies(params& list) {
  VEM_TRACE("params_check_dependencies_0");
  params_recursion found{};
  int32_t packed = params_param_dependencies(list, &found.layer);
  if (packed == 0) return found;
  found.param = params_packed_param(packed);
  found.region = params_packed_region(packed);
  if (trees* t = def_in_force(list.at(found.param), found.region, found.layer).tree) {
    trees_find_loc(t);
    found.where = t->loc;
  }
  return found;
}

// ---- Printing and freeing ---------------------------------------------------------------

static void print_labelled(FILE* stream, const char* label, const strings& name,
                           const trees* tree) {
  strings title{};
  strings_scope hold_title(title);
  strings_copyto(title, label);
  strings_addto(title, name);
  trees_print_tree(stream, tree, strings_text(title));
}

void params_print_params(FILE* stream, const params& list) {
  VEM_TRACE("params_print_params_0");
  std::fprintf(stream, "\n %d PARAMETERS\n", list.count);
  char label[64];
  for (int32_t n = 1; n <= list.count; ++n) {
    const params_rec& p = list.at(n);
    print_labelled(stream, "(GLOBAL) ", p.name, p.global);
    for (int32_t r = 1; r <= p.regions.length; ++r) {
      if (p.regions[r] == nullptr) continue;
      std::snprintf(label, sizeof label, "(REGION %d) ", r);
      print_labelled(stream, label, p.name, p.regions[r]);
    }
    for (int32_t l = 1; l <= p.layers.length; ++l)
      for (int32_t r = 1; r <= p.layers[l].length; ++r) {
        if (p.layers[l][r] == nullptr) continue;
        std::snprintf(label, sizeof label, "(LAYER %d)(REGION %d) ", l, r);
        print_labelled(stream, label, p.name, p.layers[l][r]);
      }
  }
}

void params_free(params_rec*& record) {
  VEM_TRACE("params_free_0");
  if (record == nullptr) return;
  params_rec& p = *record;
  strings_free(p.name);
  strings_free(p.text);
  p.global = trees_free(p.global);
  p.expanded = trees_free(p.expanded);
  vectorn_free(p.depends);
  trees_free(p.regions, true);
  trees_free(p.expanded_regions, true);
  if (FILE* debug = debug_stream()) {
    char label[] = "LAYERFORM[0,0]";
    for (int32_t l = 1; l <= p.layers.length; ++l)
      for (int32_t r = 1; r <= p.layers[l].length; ++r) {
        if (p.layers[l][r] == nullptr) continue;
        label[10] = static_cast<char>('0' + l);
        label[12] = static_cast<char>('0' + r);
        trees_print_tree(debug, p.layers[l][r], label);
      }
  }
  trees_free(p.layers, true);
  vem_free(record);
  vem_xmem -= record_bytes;
}

void params_free(params& list) {
  VEM_TRACE("params_free_1");
  tabledat_free(list.tables);
  vectorn_free(list.order);
  for (int32_t i = 0; i < list.count; ++i) params_free(list.data[i]);
  deflist_drop(list.data, list.capacity);
  list.count = 0;
}

int params_register() {
  VEM_TRACE("params");
  return 0;
}
