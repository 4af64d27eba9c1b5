// Shared records of the linear-algebra tests: owned matrices and vectors, matrices built from
// dense tables, random structurally symmetric patterns, the five-point Poisson matrix, and
// capture of the debug file.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "containers/vector2d.h"
#include "containers/vectord.h"
#include "linalg/bandmxd.h"
#include "linalg/sparsemx.h"
#include "runtime/debug.h"
#include "test_support.h"

using Dense = std::vector<std::vector<double>>;  // 0-based rows of a square matrix

struct Sp {
  sparsemx m{};
  Sp() = default;
  Sp(const Sp&) = delete;
  Sp& operator=(const Sp&) = delete;
  ~Sp() { sparsemx_free(m, true); }
  operator sparsemx&() { return m; }
};

struct Vec {
  vectord v{};
  Vec() = default;
  explicit Vec(std::vector<double> x) {
    vectord_resize(v, static_cast<int32_t>(x.size()), static_cast<int32_t>(x.size()));
    for (size_t i = 0; i < x.size(); ++i) v.data[i] = x[i];
  }
  Vec(const Vec&) = delete;
  Vec& operator=(const Vec&) = delete;
  ~Vec() { vectord_free(v); }
  operator vectord&() { return v; }
  double operator()(int32_t i) const { return v(i); }
  std::vector<double> values() const { return std::vector<double>(v.data, v.data + v.length); }
};

// A work-vector pool of 20 slots, and whether every loan came back.
struct Pool {
  vector2d_pool pool{};
  Pool() { vector2d_resize(pool, 0, 20); }
  ~Pool() { vector2d_free(pool, 1); }
  bool all_free() {
    for (int32_t i = 1; i <= pool.length; ++i)
      if (pool(i).length != 0) return false;
    return true;
  }
};

struct Band {
  bandmxd b{};
  Band() = default;
  Band(const Band&) = delete;
  Band& operator=(const Band&) = delete;
  ~Band() { bandmxd_free(b); }
  operator bandmxd&() { return b; }
};

// Rows of m from the entries of a that `present` marks (every nonzero entry by default),
// ascending.
inline void build(sparsemx& m, const Dense& a,
                  const std::vector<std::vector<bool>>* present = nullptr) {
  int32_t n = static_cast<int32_t>(a.size());
  sparsemx_resize(m, n, n);
  for (int32_t i = 1; i <= n; ++i) {
    vectorld& r = m.row(i);
    r.length = 0;
    for (int32_t j = 1; j <= n; ++j) {
      bool in = present != nullptr ? (*present)[i - 1][j - 1] : a[i - 1][j - 1] != 0.0;
      if (in) vectorld_one_more(r, j, a[i - 1][j - 1]);
    }
  }
}

inline Dense dense_of(const sparsemx& m) {
  Dense a(static_cast<size_t>(m.length), std::vector<double>(static_cast<size_t>(m.length), 0.0));
  for (int32_t i = 1; i <= m.length; ++i)
    for (int32_t k = 1; k <= m.row(i).length; ++k)
      a[i - 1][m.row(i).index(k) - 1] = m.row(i).value(k);
  return a;
}

inline std::vector<double> dense_mv(const Dense& a, const std::vector<double>& x,
                                    bool transposed = false) {
  size_t n = a.size();
  std::vector<double> y(n, 0.0);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) y[i] += (transposed ? a[j][i] : a[i][j]) * x[j];
  return y;
}

// x with a x = b by Gaussian elimination with partial pivoting (small orders only).
inline std::vector<double> dense_solve(Dense a, std::vector<double> b) {
  size_t n = a.size();
  for (size_t c = 0; c < n; ++c) {
    size_t p = c;
    for (size_t r = c + 1; r < n; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
    std::swap(a[c], a[p]);
    std::swap(b[c], b[p]);
    for (size_t r = c + 1; r < n; ++r) {
      double f = a[r][c] / a[c][c];
      for (size_t k = c; k < n; ++k) a[r][k] -= f * a[c][k];
      b[r] -= f * b[c];
    }
  }
  std::vector<double> x(n);
  for (size_t i = n; i-- > 0;) {
    double s = b[i];
    for (size_t k = i + 1; k < n; ++k) s -= a[i][k] * x[k];
    x[i] = s / a[i][i];
  }
  return x;
}

inline Dense transposed(const Dense& a) {
  Dense t = a;
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < a.size(); ++j) t[i][j] = a[j][i];
  return t;
}

inline double max_diff(const std::vector<double>& a, const std::vector<double>& b) {
  double d = 0.0;
  for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
  return d;
}

// A random structurally symmetric pattern with every diagonal and links within `reach` of
// it; values random, the diagonal dominant by `dominance` (nonsymmetric values unless
// symmetric).
inline Dense random_matrix(std::mt19937& gen, int n, int reach, double density, bool symmetric,
                           double dominance = 1.5) {
  std::uniform_real_distribution<double> u(-1.0, 1.0), coin(0.0, 1.0);
  Dense a(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(n), 0.0));
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n && j <= i + reach; ++j)
      if (coin(gen) < density) {
        a[i][j] = u(gen);
        a[j][i] = symmetric ? a[i][j] : u(gen);
        if (a[i][j] == 0.0) a[i][j] = 0.5;
        if (a[j][i] == 0.0) a[j][i] = 0.5;
      }
  for (int i = 0; i < n; ++i) {
    double s = 0.0;
    for (int j = 0; j < n; ++j) s += std::fabs(a[i][j]) + std::fabs(a[j][i]);
    a[i][i] = dominance * s + 1.0;
  }
  return a;
}

// The five-point matrix of -Laplace u on the interior nodes of a k x k grid (the P1 matrix
// of the unit square's right-triangle mesh), plus convection c du/dx by upwind differences.
inline Dense poisson(int k, double c = 0.0) {
  int n = k * k;
  Dense a(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(n), 0.0));
  for (int y = 0; y < k; ++y)
    for (int x = 0; x < k; ++x) {
      int i = y * k + x;
      a[i][i] = 4.0 + c;
      if (x > 0) a[i][i - 1] = -1.0 - c;
      if (x < k - 1) a[i][i + 1] = -1.0;
      if (y > 0) a[i][i - k] = -1.0;
      if (y < k - 1) a[i][i + k] = -1.0;
    }
  return a;
}

// Sends the debug file to a file of its own for the life of the object (unless someone
// else's is open, when text() stays empty).
class debug_capture {
 public:
  debug_capture() : path_("/tmp/linalg_test_" + std::to_string(getpid()) + ".dbg") {
    own_ = !debug_on && debug_debug_on(path_.c_str());
  }
  ~debug_capture() { close(); }
  std::string text() {
    close();
    return text_;
  }

 private:
  void close() {
    if (!own_) return;
    debug_debug_off();
    text_ = read_file(path_);
    std::remove(path_.c_str());
    own_ = false;
  }
  std::string path_, text_;
  bool own_ = false;
};

// The debug text holds want (unless the debug file belonged to someone else).
inline void expect_logged(const std::string& text, const std::string& want) {
  if (!text.empty()) {
    EXPECT_NE(text.find(want), std::string::npos) << text;
  }
}

// A monitor that keeps the lines a solve shows, in the order made, and asks for a halt when
// told to. A line is live from its report to its removal.
struct Monitor final : linsolve_monitor {
  struct line {
    std::string title;
    double value;
    bool live;
  };
  std::vector<line> lines;
  bool halt = false;
  uint16_t report(uint16_t n, const char* title, double value) {
    if (n == 0) {
      lines.push_back({title, value, true});
      return static_cast<uint16_t>(lines.size());
    }
    lines.at(n - 1u) = {title, value, true};
    return n;
  }
  uint16_t report_count(uint16_t n, const char* title, int32_t value) override {
    return report(n, title, value);
  }
  uint16_t report_value(uint16_t n, const char* title, double value) override {
    return report(n, title, value);
  }
  void update_count(uint16_t n, int32_t value) override { lines.at(n - 1u).value = value; }
  void remove(uint16_t n) override { lines.at(n - 1u).live = false; }
  bool halt_requested() override { return halt; }
  int live() const {
    int k = 0;
    for (const line& l : lines) k += l.live ? 1 : 0;
    return k;
  }
};

// The settings of a time-step solve: rel with abs 0, and maxit.
inline linsolve_settings tolerances(double rel, uint16_t maxit) {
  return linsolve_settings{.rel = rel, .abs = 0.0, .maxit = maxit};
}
