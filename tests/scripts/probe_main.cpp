// The quorvex program with stand-ins where its subsystems have not landed, chosen by the
// environment variable QUORVEX_PROBE:
//   register:NAME  the registration of module NAME answers 3;
//   stages         the mesh, analysis, solve and plot stages succeed at once, except that
//                  a script whose name starts with "fatal" meets a fatal trap in its mesh
//                  stage and one whose name starts with "stop" is stopped in its solve.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/control.h"
#include "app/quorvex.h"
#include "runtime/vem.h"

namespace {

bool named(const pde* problem, const char* prefix) {
  return std::strncmp(strings_text(problem->name), prefix, std::strlen(prefix)) == 0;
}

uint8_t mesh(pde* problem) {
  if (named(problem, "fatal")) vem_fatal_text("stand-in mesher broke");
  return pdedat_state_analyse;
}
uint8_t analyse(pde*) { return pdedat_state_solve; }
uint8_t solve(pde* problem, control_solve_kind) {
  if (!named(problem, "stop")) return pdedat_state_plots;
  problem->stop = 1;
  return pdedat_state_solve;
}
void plots(pde*) {}

int answers_three() { return 3; }

}  // namespace

int main(int argc, char** argv) {
  std::vector<quorvex_module> modules(quorvex_modules().begin(), quorvex_modules().end());
  const char* probe = std::getenv("QUORVEX_PROBE");
  std::string what = probe != nullptr ? probe : "";
  if (what.rfind("register:", 0) == 0) {
    std::string name = what.substr(9);
    for (quorvex_module& m : modules)
      if (name == m.name) m.reg = answers_three;
  } else if (what == "stages") {
    control_hooks.mesh = mesh;
    control_hooks.analyse = analyse;
    control_hooks.solve = solve;
    control_hooks.plots = plots;
  }
  return quorvex_start(argc, argv, modules);
}
