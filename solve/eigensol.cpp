// eigensol: subspace sizing, the reduced problem of a pass and its ordering, the change
// measure, and the expansion of the modes onto the reduced eigenvectors.
#include "solve/eigensol.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/math.h"
#include "linalg/eispack.h"
#include "problem/pdedat.h"
#include "runtime/vem.h"

// The QZ results and the expansion's row and sums; they live for the run and only grow.
// beta doubles as the sums of squares of the expansion, once the eigenvalues are taken.
static vectord alfr{}, alfi{}, beta{};
static vectord row{};

int32_t eigensol_subspace_size(pde* problem) {
  VEM_TRACE("eigensol_subspace_size_0");
  const int32_t m = problem->modes;
  const int32_t n = problem->subspace;
  if (n == 0) return std::min(m + 8, 2 * m);
  if (n < m) {
    char text[120];
    std::snprintf(text, sizeof text,
                  "SUBSPACE = %d is smaller than MODES = %d: the subspace must hold every "
                  "wanted mode",
                  n, m);
    pdedat_exec_err(problem, text);
  }
  return n;
}

// Stable insertion sort by ascending magnitude; adjacent exchanges keep equal magnitudes
// (the two halves of a complex pair among them) in their order.
static void sort_by_magnitude(vectord& mu, matrixd& z) {
  const int32_t n = mu.length;
  for (int32_t i = 2; i <= n; ++i) {
    for (int32_t j = i; j > 1 && std::fabs(mu(j - 1)) > std::fabs(mu(j)); --j) {
      std::swap(mu(j - 1), mu(j));
      for (int32_t r = 1; r <= z.rows; ++r) std::swap(z(r, j - 1), z(r, j));
    }
  }
}

void eigensol_sub_eigs(pde* problem, vectord& mu, matrixd& z, matrixd& a, matrixd& b) {
  VEM_TRACE("eigensol_sub_eigs_0");
  const int32_t n = a.rows;
  if (problem->eispack != 0) {
    uint16_t ierr = 0;
    eispack_rgg(a, b, alfr, alfi, beta, 1, z, ierr);
    if (ierr > 0) vem_fatal_here("RGG failure");
    vectord_resize(mu, n, n);
    // A complex pair gives its real part to both of its columns, which hold the real and
    // the imaginary part of its vector.
    for (int32_t i = 1; i <= n; ++i)
      mu(i) = beta(i) != 0.0 ? alfr(i) / beta(i) : std::numeric_limits<double>::infinity();
  } else {
    matrixd_symmetrize(b);
    if (matrixd_gen_eig(a, b, mu, z) == 0)
      pdedat_exec_err(problem, "Choleski Factorization Failed");
  }
  sort_by_magnitude(mu, z);
}

double eigensol_change(const vectord& mu, const vectord& lambda, int32_t m) {
  VEM_TRACE("eigensol_change_0");
  if (m <= 0) return 0.0;
  const double floor = std::numeric_limits<double>::min();
  double sum = 0.0;
  for (int32_t i = 1; i <= m; ++i) {
    double d;
    if (std::isinf(mu(i)))
      d = lambda(i) == mu(i) ? 0.0 : 1.0;
    else
      d = (mu(i) - lambda(i)) / std::max(std::fabs(mu(i)), floor);
    sum += d * d;
  }
  return std::sqrt(sum / m);
}

bool eigensol_passes_end(double delta, double errlim, uint16_t pass) {
  return delta < 0.1 * errlim || pass > eigensol_pass_limit;
}

void eigensol_expand(vector3d& modes, int32_t n, const matrixd& z) {
  VEM_TRACE("eigensol_expand_0");
  if (n <= 0) return;
  const int32_t vars = modes(1).length;
  vectord_resize(row, n, n);
  vectord& sums = beta;
  vectord_resize(sums, n, n);
  for (int32_t k = 1; k <= n; ++k) sums(k) = 0.0;
  const int32_t nodes = vars > 0 ? modes(1)(1).length : 0;
  for (int32_t v = 1; v <= vars; ++v) {
    for (int32_t i = 1; i <= nodes; ++i) {
      for (int32_t k = 1; k <= n; ++k) {
        double t = 0.0;
        for (int32_t j = 1; j <= n; ++j) t += modes(j)(v)(i) * z(j, k);
        row(k) = t;
      }
      for (int32_t k = 1; k <= n; ++k) {
        modes(k)(v)(i) = row(k);
        sums(k) += row(k) * row(k);
      }
    }
  }
  if (nodes == 0) return;
  for (int32_t k = 1; k <= n; ++k) {
    if (sums(k) == 0.0) {
      // A mode that vanished everywhere has no direction to keep: start it afresh.
      for (int32_t v = 1; v <= vars; ++v) {
        vectord& x = modes(k)(v);
        for (int32_t i = 1; i <= x.length; ++i) {
          x(i) = math_ranf();
          sums(k) += x(i) * x(i);
        }
      }
    }
    const double alpha = 1.0 / std::sqrt(sums(k) / nodes / vars);
    for (int32_t v = 1; v <= vars; ++v) vectord_multo(modes(k)(v), alpha);
  }
}

int eigensol_register() {
  VEM_TRACE("eigensol");
  return 0;
}
