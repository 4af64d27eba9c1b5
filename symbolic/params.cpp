// params: parameter records, their definitions by place, and the dependency order.
// Record and entry-array bytes are counted in vem_xmem; trees count themselves.
#include "symbolic/params.h"

#include "app/pdedat.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

static constexpr int64_t record_bytes = static_cast<int64_t>(sizeof(paramrec));
static constexpr int64_t slot_bytes = static_cast<int64_t>(sizeof(paramrec*));

void trapparam() {
  VEM_TRACE("trapparam");
  vem_fatal_text("UNDEFINED PARAM");
}

static paramrec& record_of(const params& list, int32_t number) {
  if (number < 1 || number > list.count) trapparam();
  return *list.data[number - 1];
}

// ---- Records ----------------------------------------------------------------------------

int32_t params_new_param(params& list, const strings& name) {
  VEM_TRACE("params_new_param_0");
  if (list.count >= params_max_count) vem_fatal_text("TOO MANY PARAMETERS");
  if (list.count >= list.capacity) {
    int32_t capacity = list.capacity + 32;
    paramrec** data = nullptr;
    vem_alloc(data, static_cast<size_t>(capacity));
    for (int32_t i = 0; i < list.count; ++i) data[i] = list.data[i];
    if (list.data != nullptr) vem_free(list.data);
    vem_xmem += (capacity - list.capacity) * slot_bytes;
    list.data = data;
    list.capacity = capacity;
  }
  paramrec* p = nullptr;
  vem_alloc(p, 1);
  vem_xmem += record_bytes;
  strings_copyto(p->name, name);
  list.data[list.count++] = p;
  return list.count;
}

int32_t params_new_param(params& list, const char* name) {
  strings s{};
  strings_copyto(s, name);
  int32_t n = params_new_param(list, s);
  strings_free(s);
  return n;
}

// The slot of region r (r >= 1) in a per-region vector, grown in steps of 8 to cover it.
static trees*& region_slot(treevector& v, int32_t r) {
  if (r > v.length) {
    int32_t capacity = v.capacity;
    while (capacity < r) capacity += 8;
    trees_resize(v, r, capacity);
  }
  return v[r];
}

static bool has_slot(const treevector& v, int32_t r) {
  return r >= 1 && r <= v.length && v[r] != nullptr;
}

static int store(trees*& slot, trees* tree) {
  int replaced = slot != nullptr ? 1 : 0;
  slot = trees_free(slot);
  slot = tree;
  return replaced;
}

int params_define_param(params& list, int32_t number, int32_t region, int32_t layer,
                        trees* tree) {
  VEM_TRACE("params_define_param_0");
  paramrec& p = record_of(list, number);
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
  paramrec& p = record_of(list, number);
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
  paramrec& p = record_of(list, number);
  if (region < 0) vem_fatal_text("INVALID PARAM PLACE");
  if (region == 0)
    store(p.expanded, tree);
  else
    store(region_slot(p.expanded_regions, region), tree);
}

// ---- Look-ups ---------------------------------------------------------------------------

trees* params_find_param_def(const params& list, int32_t number, int32_t region,
                             int32_t layer) {
  VEM_TRACE("params_find_param_def_0");
  const paramrec& p = record_of(list, number);
  trees* t = p.global;
  if (region < 1) return t;
  if (p.regional != 0 && has_slot(p.regions, region)) t = p.regions[region];
  if (layer >= 1 && layer <= p.layers.length && has_slot(p.layers[layer], region))
    t = p.layers[layer][region];
  return t;
}

trees* params_find_param_tree(const params& list, int32_t number, int32_t region) {
  VEM_TRACE("params_find_param_tree_0");
  const paramrec& p = record_of(list, number);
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
  const paramrec& p = record_of(list, number);
  return region == 0 || has_slot(p.regions, region);
}

bool params_check_layer_definition(const params& list, int32_t number, int32_t layer,
                                   int32_t region) {
  VEM_TRACE("params_check_layer_definition_0");
  const paramrec& p = record_of(list, number);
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
  if (t->opcode == treeop::param || t->opcode == treeop::stageparam) {
    f(t->index);
  } else if (t->opcode == treeop::tableval) {
    if (t->index >= 1 && t->index <= list.tables.count)
      for (uint16_t key : list.tables.at(t->index).key)
        if (key > 100) f(key - 100);
  }
  if (t->opcode == treeop::subref) return;
  for (int k = 1; k <= t->nargs && k <= 3; ++k) walk_params(list, t->slot[k], f);
}

static void trace_params(params& list, const trees* t, int32_t p, int32_t region) {
  walk_params(list, t, [&](int32_t q) {
    if (q < 1 || q > list.count) trapparam();
    if (q == p) {
      self_param = p;
      self_region = region;
    } else {
      vectorn_insert(list.at(p).depends, static_cast<uint16_t>(q));
    }
  });
}

static bool listed(const vectorn& v, int32_t q) {
  return vectorn_inlist(v, static_cast<uint16_t>(q)) != 0;
}

// Makes every list transitively closed: passes until none grows.
static void close_lists(params& list) {
  for (bool grew = true; grew;) {
    grew = false;
    for (int32_t p = 1; p <= list.count; ++p) {
      vectorn& mine = list.at(p).depends;
      int32_t before = mine.length;
      for (int32_t i = 1; i <= mine.length; ++i) {
        int32_t d = mine(i);
        if (d == p) continue;
        const vectorn& theirs = list.at(d).depends;
        for (int32_t j = 1; j <= theirs.length; ++j) vectorn_insert(mine, theirs(j));
      }
      if (mine.length != before) grew = true;
    }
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

// The first definition of parameter p (region 0, then its regions in order) through which
// p depends on itself: it names p, or a parameter whose closed list holds p. -1 for none.
static int32_t recursive_region(const params& list, int32_t p) {
  const paramrec& rec = list.at(p);
  auto loops = [&](const trees* t) {
    bool found = false;
    walk_params(list, t, [&](int32_t q) {
      if (q == p || (q >= 1 && q <= list.count && listed(list.at(q).depends, p))) found = true;
    });
    return found;
  };
  if (loops(rec.global)) return 0;
  if (rec.regional != 0)
    for (int32_t r = 1; r <= rec.regions.length; ++r)
      if (rec.regions[r] != nullptr && loops(rec.regions[r])) return r;
  return -1;
}

int32_t params_param_dependencies(params& list) {
  VEM_TRACE("params_param_dependencies_0");
  self_param = 0;
  self_region = 0;
  for (int32_t p = 1; p <= list.count; ++p) {
    paramrec& rec = list.at(p);
    vectorn_resize(rec.depends, 0, rec.depends.capacity);
    trace_params(list, rec.global, p, 0);
    if (rec.regional != 0)
      for (int32_t r = 1; r <= rec.regions.length; ++r) trace_params(list, rec.regions[r], p, r);
  }
  close_lists(list);
  for (int32_t p = 1; p <= list.count; ++p) {
    paramrec& rec = list.at(p);
    const vectorn& deps = rec.depends;
    for (int32_t i = 1; i <= deps.length && rec.regional == 0; ++i)
      if (list.at(deps(i)).regional != 0) rec.regional = 1;
  }
  build_order(list);
  if (self_param != 0) return self_param * 65536 + self_region;
  // A cycle through other parameters leaves each of its members in its own closed list.
  for (int32_t p = 1; p <= list.count; ++p) {
    if (!listed(list.at(p).depends, p)) continue;
    int32_t r = recursive_region(list, p);
    return p * 65536 + (r < 0 ? 0 : r);
  }
  return 0;
}

void params_check_dependencies(pde* problem, params& list) {
  VEM_TRACE("params_check_dependencies_0");
  int32_t packed = params_param_dependencies(list);
  if (packed == 0) return;
  int32_t p = params_packed_param(packed), r = params_packed_region(packed);
  const paramrec& rec = list.at(p);
  trees* at = r == 0 ? rec.global : (has_slot(rec.regions, r) ? rec.regions[r] : rec.global);
  pdedat_parse_err(problem, at, "Recursive Definition");
}

// ---- Printing and freeing ---------------------------------------------------------------

static void print_labelled(FILE* stream, const char* label, const strings& name,
                           const trees* tree) {
  strings title{};
  strings_copyto(title, label);
  strings_addto(title, name);
  trees_print_tree(stream, tree, strings_text(title));
  strings_free(title);
}

void params_print_params(FILE* stream, const params& list) {
  VEM_TRACE("params_print_params_0");
  std::fprintf(stream, "\n %d PARAMETERS\n", list.count);
  char label[64];
  for (int32_t n = 1; n <= list.count; ++n) {
    const paramrec& p = list.at(n);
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

void params_free(paramrec*& record) {
  VEM_TRACE("params_free_0");
  if (record == nullptr) return;
  paramrec& p = *record;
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
  if (list.data != nullptr) vem_free(list.data);
  vem_xmem -= list.capacity * slot_bytes;
  list.count = 0;
  list.capacity = 0;
}

int params_register() {
  VEM_TRACE("params");
  return 0;
}
