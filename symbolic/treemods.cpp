// treemods: common subtrees, found by a structural hash and confirmed by the tree
// comparison, so that the first match in post-order is the one the plain scan finds.
#include "symbolic/treemods.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "runtime/vem.h"
#include "symbolic/symdat.h"

// ---- The plain scan ---------------------------------------------------------------------

static trees* match_walk(trees* tree, const trees* pattern) {
  if (tree == pattern) return tree;
  if (tree->nargs > 0) {
    if (tree->opcode == trees_op::ifthen) {
      if (trees* c = tree->slot[3]) {
        if (trees* m = match_walk(c, pattern)) return m;
      }
    } else if (tree->opcode != trees_op::evalop) {
      for (int k = 1; k <= tree->nargs && k <= 3; ++k)
        if (trees* c = tree->slot[k]) {
          if (trees* m = match_walk(c, pattern)) return m;
        }
    }
  }
  return trees_compare(tree, pattern) ? tree : nullptr;
}

trees* match_trees(trees* tree, const trees* pattern) {
  VEM_TRACE("match_trees");
  if (tree == nullptr || pattern == nullptr) return nullptr;
  return match_walk(tree, pattern);
}

static bool never_shared(const trees* node) {
  return node->opcode == trees_op::realzero || node->opcode == trees_op::realval;
}

// The node becomes a reference to m: its children (and a string leaf's text) are freed.
static void make_reference(trees* node, trees* m) {
  if (node->opcode == trees_op::treestring) strings_free(node->text);
  trees_free_leaves(node);
  trees_modify(node, trees_op::subref);
  node->index = 0;
  std::memset(node->dlabel, 0, sizeof node->dlabel);
  node->slot = trees_slots{};
  node->slot[1] = m;
}

static bool evalop_child(const trees* node) {
  return node->opcode == trees_op::evalop && node->nargs >= 1 && node->slot[1] != nullptr;
}

static void scan_walk(trees* root, trees* node) {
  if (node->opcode == trees_op::ifthen) {
    for (int k = 1; k <= 2; ++k)
      if (trees* c = node->slot[k]) scan_walk(c, c);
  } else if (evalop_child(node)) {
    scan_walk(node->slot[1], node->slot[1]);
  } else if (node->opcode != trees_op::subref) {
    for (int k = 1; k <= node->nargs && k <= 3; ++k)
      if (trees* c = node->slot[k]) scan_walk(root, c);
  }
  if (never_shared(node)) return;
  trees* m = match_walk(root, node);
  if (m != nullptr && m != node) make_reference(node, m);
}

void treemods_find_common_scan(trees* root, trees* node) {
  VEM_TRACE("treemods_find_common_scan");
  if (root == nullptr || node == nullptr) return;
  scan_walk(root, node);
}

// ---- The hashed search ------------------------------------------------------------------
// Every node that the plain scan from a root would visit before the current one is kept
// in a table by the structural hash of its subtree, in the order the scan visits them.
// Subtrees that compare equal hash alike: a subref hashes as the node it refers to, and
// commutative operators combine their operands' hashes without order. A node's candidates
// are confirmed by the comparison in that order, so the first match is the scan's.

namespace {

uint64_t mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  h ^= h >> 31;
  h *= 0xbf58476d1ce4e5b9ull;
  return h ^ (h >> 29);
}

class hasher {
 public:
  uint64_t of(const trees* t) {
    if (t == nullptr) return 0x51ed270b27c1a3e5ull;
    auto found = memo_.find(t->serial);
    if (found != memo_.end()) return found->second;
    const uint64_t h = compute(t);
    memo_.emplace(t->serial, h);
    return h;
  }

 private:
  // A node that compares equal to nothing but itself.
  static uint64_t alone(const trees* t) { return mix(0xa0761d6478bd642full, t->serial); }

  uint64_t ordered(uint64_t h, const trees* t, int from, int to) {
    for (int k = from; k <= to; ++k) h = mix(h, of(t->slot[k]));
    return h;
  }
  uint64_t unordered(uint64_t h, const trees* t) {
    uint64_t a = of(t->slot[1]), b = of(t->slot[2]);
    return mix(mix(h, a < b ? a : b), a < b ? b : a);
  }

  uint64_t compute(const trees* t) {
    if (static_cast<int>(t->opcode) >= trees_opcount || t->opcode == trees_op::lastop)
      return alone(t);
    const int children = t->nargs < 3 ? t->nargs : 3;
    uint64_t h = mix(0x2545f4914f6cdd1dull, static_cast<uint64_t>(t->opcode));
    uint64_t label = 0;
    std::memcpy(&label, t->dlabel, sizeof t->dlabel);
    const uint64_t index = static_cast<uint32_t>(t->index);
    switch (t->group) {
      case trees_group::leafop:
        switch (t->opcode) {
          case trees_op::realval: {
            uint64_t bits = 0;
            const double v = t->value == 0 ? 0.0 : t->value;
            std::memcpy(&bits, &v, sizeof bits);
            return mix(h, bits);
          }
          case trees_op::varble:
          case trees_op::vardot:
          case trees_op::eigvec:
          case trees_op::param:
          case trees_op::stageparam:
          case trees_op::febasis:
          case trees_op::tableval:
          case trees_op::fitfun:
          case trees_op::savefun:
          case trees_op::evalop:
          case trees_op::minspot:
          case trees_op::maxspot: return mix(mix(h, index), label);
          case trees_op::xferval:
            return mix(mix(mix(h, index), label), static_cast<uint32_t>(t->xfer));
          case trees_op::fargop:
          case trees_op::globalmin:
          case trees_op::globalmax:
          case trees_op::volint:
          case trees_op::surfint:
          case trees_op::cutint: return mix(h, index);
          case trees_op::treestring: {
            const char* s = strings_text(t->text);
            for (; s != nullptr && *s != 0; ++s) h = mix(h, static_cast<uint8_t>(*s));
            return h;
          }
          case trees_op::partfun:
          case trees_op::jelem:
          case trees_op::deltat: return alone(t);
          default: return h;
        }
      case trees_group::unop:
        switch (t->opcode) {
          case trees_op::intpower:
          case trees_op::besjf:
          case trees_op::besyf:
          case trees_op::gammai:
          case trees_op::expint: h = mix(h, index); break;
          default: break;
        }
        return mix(h, of(t->slot[1]));
      case trees_group::binop:
        return trees_row(t->opcode).commutative != 0 ? unordered(h, t) : ordered(h, t, 1, 2);
      case trees_group::integrop:
      case trees_group::derivop: return ordered(mix(mix(h, label), t->nargs), t, 1, children);
      case trees_group::complexop: return alone(t);
      case trees_group::vectorop:
        // The commuted comparison looks at the first two operands only.
        h = mix(h, t->nargs);
        if (trees_row(t->opcode).commutative != 0 && t->nargs >= 2) return unordered(h, t);
        return ordered(h, t, 1, children);
      case trees_group::weirdop:
        switch (t->opcode) {
          case trees_op::ifthen:
          case trees_op::pointvec:
          case trees_op::pointval: return ordered(mix(h, of(t->slot[3])), t, 1, 2);
          case trees_op::subref: return t->slot[1] != nullptr ? of(t->slot[1]) : alone(t);
          case trees_op::fparam: return ordered(mix(mix(h, index), t->nargs), t, 1, children);
          default: return alone(t);
        }
    }
    return alone(t);
  }

  std::unordered_map<uint64_t, uint64_t> memo_;
};

struct entry {
  trees* node;
  size_t seq;  // position in the visiting order of the scope
};

// The nodes of one root that the scan visits, in visiting order, by hash.
struct scope {
  std::unordered_map<uint64_t, std::vector<entry>> buckets;
  std::vector<std::vector<entry>*> log;  // the bucket of each visited node, in order

  void add(trees* node, uint64_t h) {
    std::vector<entry>& b = buckets[h];
    b.push_back(entry{node, log.size()});
    log.push_back(&b);
  }
  // Forgets the nodes visited since mark: the subtree of a node just replaced.
  void cut(size_t mark) {
    while (log.size() > mark) {
      log.back()->pop_back();
      log.pop_back();
    }
  }
};

class finder {
 public:
  void root(trees* node) {
    scope s;
    walk(s, node);
  }

 private:
  // The nodes of a subtree that is searched but not processed (an IF's condition), in
  // the order the scan visits them.
  void visit(scope& s, trees* t) {
    if (t->nargs > 0) {
      if (t->opcode == trees_op::ifthen) {
        if (t->slot[3] != nullptr) visit(s, t->slot[3]);
      } else if (t->opcode != trees_op::evalop) {
        for (int k = 1; k <= t->nargs && k <= 3; ++k)
          if (t->slot[k] != nullptr) visit(s, t->slot[k]);
      }
    }
    s.add(t, hash_.of(t));
  }

  void walk(scope& s, trees* node) {
    const size_t mark = s.log.size();
    if (node->opcode == trees_op::ifthen) {
      for (int k = 1; k <= 2; ++k)
        if (trees* c = node->slot[k]) root(c);
      if (node->slot[3] != nullptr) visit(s, node->slot[3]);
    } else if (evalop_child(node)) {
      root(node->slot[1]);
    } else if (node->opcode != trees_op::subref) {
      for (int k = 1; k <= node->nargs && k <= 3; ++k)
        if (trees* c = node->slot[k]) walk(s, c);
    }
    const uint64_t h = hash_.of(node);
    if (!never_shared(node)) {
      auto found = s.buckets.find(h);
      if (found != s.buckets.end()) {
        for (const entry& e : found->second) {
          if (e.seq >= mark) break;
          if (trees_compare(e.node, node)) {
            make_reference(node, e.node);
            s.cut(mark);
            break;
          }
        }
      }
    }
    s.add(node, h);
  }

  hasher hash_;
};

}  // namespace

void treemods_find_common(trees* root, trees* node) {
  VEM_TRACE("treemods_find_common");
  if (root == nullptr || node == nullptr) return;
  if (root == node) {
    finder().root(root);
    return;
  }
  // A node inside root: the scan from root up to the node gives its candidates.
  treemods_find_common_scan(root, node);
}

// ---- Numbering --------------------------------------------------------------------------

// The shared node m becomes subexpression k: a new node takes over all it held.
static void make_definition(trees* m, int32_t k) {
  trees* body = trees_new(m->opcode, m->loc);
  trees_node_copy(body, m);
  body->ref = m->ref;
  std::memcpy(static_cast<void*>(&body->slot), &m->slot, sizeof m->slot);
  trees_modify(m, trees_op::subdef);
  std::memset(m->dlabel, 0, sizeof m->dlabel);
  m->slot = trees_slots{};
  m->slot[1] = body;
  m->index = k;
}

static void link_walk(trees* t, vectord& list) {
  for (int k = 1; k <= t->nargs && k <= 3; ++k)
    if (trees* c = t->slot[k]) link_walk(c, list);
  if (t->opcode != trees_op::subref) return;
  trees* m = t->slot[1];
  if (m == nullptr) vem_fatal_in("INVALID SUBREF", "treemods_link_common");
  const double id = static_cast<double>(m->serial);
  // A shared node is listed exactly when it has become the definition of its number.
  if (m->opcode == trees_op::subdef && m->index >= 1 && m->index <= list.length &&
      list(m->index) == id) {
    t->index = m->index;
    return;
  }
  const int32_t k = vectord_one_more(list, id);
  t->index = k;
  if (m->opcode == trees_op::subdef)
    m->index = k;  // a definition from an earlier list takes its new number
  else
    make_definition(m, k);
}

void treemods_link_common(trees* tree, vectord& list) {
  VEM_TRACE("treemods_link_common");
  if (tree != nullptr) link_walk(tree, list);
}

void treemods_common(pde* problem, trees* tree) {
  VEM_TRACE("treemods_common");
  if (problem == nullptr || problem->sym == nullptr || problem->sym->opt.cse == 0) return;
  treemods_find_common(tree, tree);
  treemods_link_common(tree, problem->sym->shared);
}

int treemods_register() {
  VEM_TRACE("treemods");
  return 0;
}
