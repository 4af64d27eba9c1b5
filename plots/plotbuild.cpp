// plotbuild: plot expressions readied per region as initial values are, so that a plot
// shows what the solution's own trees would give at the point.
#include "plots/plotbuild.h"

#include "assembly/buildeq.h"
#include "assembly/fitting.h"
#include "plots/plot.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "symbolic/treeval.h"

namespace {

// A report, or a history without AT points, is a value of the problem as a whole: a field
// in it (outside an integral, an extreme or a point value) has no value there, which is a
// script error at the field before anything is solved.
void whole_problem_value(pde* problem, const trees* tree) {
  if (const trees* t = treeval_cell_leaf(problem, tree)) trappoint(problem, t);
}

}  // namespace

void buildeq_build_plots(pde* problem) {
  VEM_TRACE("buildeq_build_plots");
  if (problem->plt == nullptr) return;
  plot_table& t = problem->plt->plots;
  if (FILE* d = debug_stream()) std::fprintf(d, "BUILD %d PLOTS.\n", t.count);
  const int32_t nr = buildeq_region_count(problem);
  for (uint16_t k = 1; k <= t.count; ++k) {
    plot& p = t(k);
    vectorn_resize(p.fits, 0, 0);
    if (p.compiled.data != nullptr) trees_free(p.compiled, true);
    trees_new(p.compiled, p.exprs.length, p.exprs.length);
    for (int32_t e = 1; e <= p.exprs.length; ++e) {
      trees_vector& regions = p.compiled[e];
      trees_new(regions, nr, nr);
      for (int32_t r = 1; r <= nr; ++r) {
        regions[r] = nullptr;
        if (buildeq_region_built(problem, r) && p.exprs[e] != nullptr)
          regions[r] =
              buildeq_prepare_value(problem, p.exprs[e], static_cast<int16_t>(r), p.fits, true);
      }
    }
    if (p.compiled_reports.data != nullptr) trees_free(p.compiled_reports, true);
    trees_new(p.compiled_reports, p.reports.length, p.reports.length);
    for (int32_t i = 1; i <= p.reports.length; ++i) {
      p.compiled_reports[i] = p.reports[i] == nullptr
                                  ? nullptr
                                  : buildeq_prepare_value(problem, p.reports[i], 0, p.fits, false);
      whole_problem_value(problem, p.compiled_reports[i]);
    }
    if (p.kind == plot_history && p.history_points.count == 0)
      for (int32_t e = 1; e <= p.compiled.length; ++e)
        if (p.compiled[e].length >= 1) whole_problem_value(problem, p.compiled[e][1]);
    fitting_fit_closure(problem, p.fits);
  }
}
