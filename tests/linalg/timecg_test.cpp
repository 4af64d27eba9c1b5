// The time-step solvers: each form against the solver driver on the formed sum F1 A1 + F0 A0
// (+ E) and against the known solution, for symmetric and nonsymmetric sums; their reports,
// the iteration cap, and every trap with the work vectors given back.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "linalg/sparsecg.h"
#include "linalg/timecg.h"
#include "linalg_fixture.h"

namespace {

// The order matters: the three orthomin forms come first, so `f <= obit` tells the two methods
// apart in driver and prepare, and form_names is indexed by the same values.
enum form { otim, otim_d, obit, ltim, ltim_d, lbit };
const char* const form_names[] = {"orthomin_tim", "orthomin_tim D", "orthomin_bit",
                                  "lanczos_tim",  "lanczos_tim D",  "lanczos_bit"};

// The result starts as a copy of a1 only to get its shape, and the loops run over that size, so a0
// and a given e must be at least as large. A null e adds zero.
Dense weighted_sum(double f1, const Dense& a1, double f0, const Dense& a0, const Dense* e) {
  Dense t = a1;
  for (size_t i = 0; i < t.size(); ++i)
    for (size_t j = 0; j < t.size(); ++j)
      t[i][j] = f1 * a1[i][j] + f0 * a0[i][j] + (e != nullptr ? (*e)[i][j] : 0.0);
  return t;
}

// The two parts of a time-step matrix and a right-hand side of known solution.
struct Step {
  // Without a third part e stays empty, and it is still handed to the solvers that way. The
  // members p and d are empty until prepare fills them for the forms that use them.
  Sp a1, a0, e, sum, p;
  Vec d, b, ones;
  std::vector<double> exact;
  double f1, f0;
  int32_t n;

  Step(const Dense& m1, const Dense& m0, const Dense* me, double g1, double g0)
      : f1(g1), f0(g0), n(static_cast<int32_t>(m1.size())) {
    build(a1, m1);
    build(a0, m0);
    if (me != nullptr) build(e, *me);
    Dense t = weighted_sum(f1, m1, f0, m0, me);
    build(sum, t);
    // The solution is chosen first and the right-hand side follows from it by a dense product, so
    // the reference does not depend on the sparse kernels. The first entry is cos(0.41) + 0.3,
    // about 1.217.
    for (int32_t i = 0; i < n; ++i) exact.push_back(std::cos(0.41 * (i + 1)) + 0.3);
    std::vector<double> bs = dense_mv(t, exact);
    vectord_resize(b, n, n);
    for (int32_t i = 0; i < n; ++i) b.v.data[i] = bs[static_cast<size_t>(i)];
    vectord_resize(ones, n, n);
    vectord_copyto(ones, 1.0);
  }

  // The solver driver's answer on the formed sum, through the branch of the same form.
  std::vector<double> driver(form f, vector2d_pool& pool) {
    // For the two bit forms this call reads p, so prepare must have run for the same form
    // beforehand; the diagonal, in contrast, is built locally.
    uint8_t method = f <= obit ? sparsecg_orthomin : sparsecg_lanczos;
    uint8_t precon = f == otim_d || f == ltim_d ? sparsecg_diprecon
                     : f == obit || f == lbit   ? sparsecg_biprecon
                                                : sparsecg_noprecon;
    Band band;
    Vec dd;
    // The flag is set here for orthomin only, while prepare passes true for both D forms. The
    // Lanczos runs may therefore iterate differently, yet they must still agree on the solution.
    if (precon == sparsecg_diprecon) sparsemx_diag_dip(dd, sum, method == sparsecg_orthomin);
    Vec x;
    const linsolve_settings settings{
        .method = method, .precon = precon, .rel = 1e-12, .abs = 0.0, .maxit = 500, .nunknowns = n};
    sparsecg_result r = sparsecg_cg(x, sum, p, b, dd, band, pool, settings, nullptr);
    EXPECT_EQ(r.status, sparsecg_converged);
    return x.values();
  }

  // Mind the argument order in the calls below: the matrices go in as a0, a1 but their factors as
  // f1, f0. Swapping one pair alone would solve a different sum.
  double run(form f, Vec& x, vector2d_pool& pool, const vectord* w, double rel = 1e-12,
             uint16_t maxit = 500) {
    switch (f) {
      case otim:
        return timecg_orthomin_tim(x, e, a0, a1, b, nullptr, w, pool, f1, f0,
                                   tolerances(rel, maxit), nullptr);
      case otim_d:
        return timecg_orthomin_tim(x, e, a0, a1, b, &d.v, w, pool, f1, f0, tolerances(rel, maxit),
                                   nullptr);
      case obit:
        return timecg_orthomin_bit(x, e, a0, a1, b, p, w, pool, f1, f0, tolerances(rel, maxit),
                                   nullptr);
      case ltim:
        return timecg_lanczos_tim(x, e, a0, a1, b, nullptr, w, pool, f1, f0, tolerances(rel, maxit),
                                  nullptr);
      case ltim_d:
        return timecg_lanczos_tim(x, e, a0, a1, b, &d.v, w, pool, f1, f0, tolerances(rel, maxit),
                                  nullptr);
      case lbit:
        return timecg_lanczos_bit(x, e, a0, a1, b, p, w, pool, f1, f0, tolerances(rel, maxit),
                                  nullptr);
    }
    // Reached only for a value outside the enumerators, since each case returns.
    return 0.0;
  }

  // The preconditioners of the form, built from the formed sum as the method set-up would.
  void prepare(form f) {
    bool root = f <= obit;
    if (f == otim_d || f == ltim_d) sparsemx_diag_dip(d, sum, true);
    if (f == obit || f == lbit) {
      // A failed ASSERT leaves only prepare, not its caller, so the test would go on to the solve
      // after reporting it.
      ASSERT_TRUE(sparsemx_diag_bip(p, sum, ones, 2, n / 2, root));
    }
  }
};

// The sum is divided by the length, so v must not be empty: 0 / 0 would give NaN.
double rms(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v) s += x * x;
  return std::sqrt(s / static_cast<double>(v.size()));
}

void expect_matches_driver(Step& s, form f, bool weighted) {
  SCOPED_TRACE(form_names[f]);
  // This has to precede both solves, because run and driver take the preconditioners it leaves in
  // the Step.
  s.prepare(f);
  Pool pool;
  Vec x, w;
  if (weighted) {
    vectord_resize(w, s.n, s.n);
    // The weights cycle through 1.5, 2 and 1 for i = 1, 2, 3, so a solver that ignored w would
    // return a visibly different norm.
    for (int32_t i = 1; i <= s.n; ++i) w.v(i) = 1.0 + 0.5 * (i % 3);
  }
  double norm = s.run(f, x, pool.pool, weighted ? &w.v : nullptr);
  std::vector<double> want = s.driver(f, pool.pool);
  // The tolerances are relative to the size of the driver's answer, so they do not depend on how
  // the solution is scaled.
  double scale = rms(want);
  EXPECT_LT(max_diff(x.values(), want), 1e-8 * scale);
  EXPECT_LT(max_diff(x.values(), s.exact), 1e-8 * scale);
  // The norm returned is the one of the unknowns the recurrence carries: for the split
  // forms those before the back-transformation.
  if (f == otim || f == ltim || f == lbit) {
    std::vector<double> v = x.values();
    if (weighted)
      for (size_t i = 0; i < v.size(); ++i) v[i] *= w.v.data[i];
    EXPECT_NEAR(norm, rms(v), 1e-10 * scale);
  }
  EXPECT_TRUE(pool.all_free());
}

// A symmetric positive definite "mass" part: diagonal dominant with every neighbour coupled.
Dense mass_like(int n) {
  Dense m(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(n), 0.0));
  for (int i = 0; i < n; ++i) {
    // For n = 3 the rows are (4, 1, 0), (1, 4.1, 1) and (0, 1, 4.2). The off-diagonal entries of a
    // row add up to at most 2 against a diagonal of at least 4, which makes the matrix positive
    // definite.
    m[i][i] = 4.0 + 0.1 * (i % 5);
    if (i + 1 < n) m[i][i + 1] = m[i + 1][i] = 1.0;
  }
  return m;
}

}  // namespace

TEST(Timecg, EveryFormSolvesTheSymmetricSumAsTheDriverDoes) {
  // C/h + theta J with the heat equation's matrices, with and without an extra part.
  Dense c = mass_like(36), j = poisson(6);
  std::mt19937 gen(5);
  Dense extra = random_matrix(gen, 36, 3, 0.4, true, 1.0);
  // Both casts are needed: the braced list must deduce a single element type, and nullptr and
  // &extra have different ones.
  for (const Dense* e : {static_cast<const Dense*>(nullptr), static_cast<const Dense*>(&extra)}) {
    SCOPED_TRACE(e != nullptr ? "with E" : "without E");
    for (form f : {otim, otim_d, obit, ltim, ltim_d, lbit}) {
      // A fresh Step for each form keeps preconditioners built for one form from reaching the
      // next.
      Step s(c, j, e, 10.0, 2.0 / 3.0);
      expect_matches_driver(s, f, f == otim_d);
    }
  }
}

TEST(Timecg, TheLanczosFormsSolveANonsymmetricSumAsTheDriverDoes) {
  std::mt19937 gen(11);
  Dense c = random_matrix(gen, 40, 4, 0.5, false, 1.2), j = poisson(6, 1.5);
  // poisson(6) has 36 rows and c has 40. The new rows come at full width, the old ones are widened
  // in the next loop, and the last four unknowns get a unit diagonal, which the factor 3 turns
  // into 3 in the sum.
  j.resize(40, std::vector<double>(40, 0.0));
  for (auto& row : j) row.resize(40, 0.0);
  for (int i = 36; i < 40; ++i) j[i][i] = 1.0;
  Dense extra = random_matrix(gen, 40, 2, 0.5, false, 1.0);
  for (form f : {ltim, ltim_d, lbit}) {
    Step s(c, j, &extra, 0.5, 3.0);
    expect_matches_driver(s, f, f == lbit);
  }
}

TEST(Timecg, ReportsAndTheIterationCap) {
  Pool pool;
  {
    debug_capture dbg;
    Step s(mass_like(16), poisson(4), nullptr, 10.0, 0.5);
    Vec x;
    // No prepare is needed here, as this form reads neither d nor p.
    s.run(otim, x, pool.pool, nullptr);
    std::string text = dbg.text();
    expect_logged(text, "ORTHOMIN_TIM F1=10, F0=0.5, REL=1e-12, ABS=0\n");
    expect_logged(text, ", RDOTR=");
  }
  {
    debug_capture dbg;
    Step s(mass_like(16), poisson(4), nullptr, 10.0, 0.5);
    s.prepare(lbit);
    Vec x;
    s.run(lbit, x, pool.pool, nullptr);
    std::string text = dbg.text();
    expect_logged(text, "LANCZOS_BIT\n");
    expect_logged(text, ", RTDOTR=");
  }
  {
    // maxit 2: the stagnation test needs 13 iterations, so the cap of 4 maxit ends it.
    debug_capture dbg;
    // The a1 part is all zero, so the sum is just the 100-unknown Poisson matrix.
    Step s(Dense(100, std::vector<double>(100, 0.0)), poisson(10), nullptr, 1.0, 1.0);
    Vec x;
    s.run(otim, x, pool.pool, nullptr, 1e-12, 2);
    // The cap is 4 * 2 = 8, and the expected line carries 9, the first count beyond it.
    expect_logged(dbg.text(), "ITERATION 9, RDOTR=");
  }
  {
    Monitor monitor;
    monitor.halt = true;
    debug_capture dbg;
    Step s(mass_like(16), poisson(4), nullptr, 1.0, 1.0);
    Vec x;
    // Called directly because run passes a null monitor.
    timecg_lanczos_tim(x, s.e, s.a0, s.a1, s.b, nullptr, nullptr, pool.pool, 1.0, 1.0,
                       tolerances(1e-12, 500), &monitor);
    expect_logged(dbg.text(), "ITERATION 1, RTDOTR=");
    // The count and the convergence were shown, and are gone again.
    ASSERT_EQ(monitor.lines.size(), 2u);
    EXPECT_EQ(monitor.lines[0].title, "Lanczos");
    EXPECT_EQ(monitor.lines[0].value, 1);
    EXPECT_EQ(monitor.lines[1].title, "Convergence");
    EXPECT_EQ(monitor.live(), 0);
  }
  {
    Step s(mass_like(9), poisson(3), nullptr, 1.0, 1.0);
    vectord_copyto(s.b, 0.0);
    // The start vector has the wrong length and nonzero values; a zero right-hand side must still
    // give nine exact zeros and a norm of exactly 0.
    Vec x({5, 5});
    EXPECT_EQ(s.run(ltim, x, pool.pool, nullptr), 0.0);
    EXPECT_EQ(x.values(), std::vector<double>(9, 0.0));
    EXPECT_EQ(s.run(otim, x, pool.pool, nullptr), 0.0);
    EXPECT_EQ(x.values(), std::vector<double>(9, 0.0));
  }
  EXPECT_TRUE(pool.all_free());
}

TEST(Timecg, BadInputAndBreakdownsAreTraps) {
  Pool pool;
  // With b = (1, 0) the product of swap and b is (0, 1), orthogonal to b. The matrix is regular,
  // yet a step that divides by that inner product breaks down at once.
  Dense swap = {{0, 1}, {1, 0}}, zero = {{0, 0}, {0, 0}};
  // The empty matrix plays two roles: as a0 or a1 it is refused, as e it means there is no extra
  // part.
  Sp none, a1, a0, big, three;
  build(a1, swap);
  build(a0, zero);
  build(big, {{1e20, 0}, {0, 1e20}});
  build(three, poisson(1));
  // Enlarged to 3 so that it disagrees with the 2 x 2 parts.
  sparsemx_resize(three, 3, 3);
  Vec b({1, 0}), short_b({1}), x;
  auto orthomin = [&](const sparsemx& m0, const sparsemx& m1, const sparsemx& e,
                      const vectord& rhs) {
    return fatal_message([&] {
      timecg_orthomin_tim(x, e, m0, m1, rhs, nullptr, nullptr, pool.pool, 1.0, 1.0,
                          tolerances(1e-9, 50), nullptr);
    });
  };
  auto lanczos = [&](const sparsemx& m0, const sparsemx& m1) {
    return fatal_message([&] {
      timecg_lanczos_tim(x, none, m0, m1, b, nullptr, nullptr, pool.pool, 1.0, 1.0,
                         tolerances(1e-9, 50), nullptr);
    });
  };
  EXPECT_EQ(orthomin(none, a1, none, b), "BAD MATRIX IN timecg_orthomin_tim");
  EXPECT_EQ(orthomin(a0, none, none, b), "BAD MATRIX IN timecg_orthomin_tim");
  EXPECT_EQ(orthomin(a0, a1, none, short_b), "BAD RHS IN timecg_orthomin_tim");
  EXPECT_EQ(orthomin(a0, a1, three, b), "MATRIX SIZE MISMATCH IN timecg_orthomin_tim");
  // From here to the two Lanczos cases below the input passes the checks, and the trap comes from
  // the numbers themselves.
  EXPECT_EQ(orthomin(a0, a1, none, b), "ORTHOMIN FAILURE! IN timecg_orthomin_tim");
  EXPECT_EQ(lanczos(a0, a1), "LANCZOS BLOWUP IN timecg_lanczos_tim");
  EXPECT_EQ(lanczos(a0, big), "LANCZOS FAILURE IN timecg_lanczos_tim");
  Vec d3({1, 1, 1});
  EXPECT_EQ(fatal_message([&] {
              timecg_lanczos_tim(x, none, a0, a1, b, &d3.v, nullptr, pool.pool, 1, 1,
                                 tolerances(1e-9, 50), nullptr);
            }),
            "MATRIX SIZE MISMATCH IN timecg_lanczos_tim");
  // The one pool served all the calls above, so a work vector kept by any trapped solve would show
  // here.
  EXPECT_TRUE(pool.all_free());
}
