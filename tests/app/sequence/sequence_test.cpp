// Problems run one after the other in one process: each gives what it gives when it runs
// alone in a process of its own. Every run is the program's own start with the switches of
// a batch run (-B -X); the sequence starts it once per script, in one child process, and
// each script alone starts it in a child of its own. The logs and the summary files are
// compared with the clock, the date and the memory in use masked.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/quorvex.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Starts the program on each script in turn, in this process; the worst status.
int start_each(const std::vector<std::string>& scripts) {
  int worst = 0;
  for (const std::string& s : scripts) {
    std::string b = "-B", x = "-X", path = s;
    char name[] = "quorvex";
    char* argv[] = {name, b.data(), x.data(), path.data(), nullptr};
    worst = std::max(worst, quorvex_start(4, argv, quorvex_modules()));
  }
  return worst;
}

// The same in a child process; its exit status.
int run_in_child(const std::vector<std::string>& scripts) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The status lines the pad echoes are not what is compared.
    if (std::freopen("/dev/null", "w", stdout) == nullptr ||
        std::freopen("/dev/null", "w", stderr) == nullptr)
      ::_exit(127);
    ::_exit(start_each(scripts));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// A written file with what changes from run to run masked: the folder of the run, times of
// day and elapsed times, dates, and the memory in use.
std::string masked(const std::string& path, const std::string& folder) {
  static const std::regex clock(R"(\d+:\d\d(:\d\d)?)"), date(R"(\d+/\d+/\d+)"),
      memory(R"((MEM\(K\)|Freeing Memory) -?\d+)");
  std::string t = read_file(path);
  for (size_t at = t.find(folder); at != std::string::npos; at = t.find(folder, at))
    t.replace(at, folder.size(), "DIR");
  t = std::regex_replace(t, memory, "$1 #");
  t = std::regex_replace(t, date, "D");
  return std::regex_replace(t, clock, "T");
}

class Sequence : public ::testing::Test {
 protected:
  // A copy of the case script in a folder of its own under the scratch folder.
  std::string place(const std::string& folder, const std::string& script) {
    const fs::path dir = fs::path(scratch_.path()) / folder;
    fs::create_directories(dir);
    fs::copy_file(fs::path(QUORVEX_CASES_DIR) / (script + ".pde"), dir / (script + ".pde"));
    return (dir / (script + ".pde")).string();
  }

  // The files a run of the script wrote beside it, masked, by name.
  static std::vector<std::pair<std::string, std::string>> written(const std::string& script) {
    std::vector<std::pair<std::string, std::string>> out;
    const fs::path p(script);
    for (const auto& e : fs::directory_iterator(p.parent_path())) {
      const std::string ext = e.path().extension().string();
      static const std::regex summary(R"(\.p\d\d.*)");
      if (ext == ".log" || std::regex_match(ext, summary))
        out.emplace_back(e.path().filename().string(),
                         masked(e.path().string(), p.parent_path().string()));
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // Runs the scripts alone and then in one sequence, and compares what each wrote.
  void same_as_alone(const std::vector<std::string>& scripts) {
    std::vector<std::string> alone, together;
    ++sequence_;
    for (size_t i = 0; i < scripts.size(); ++i) {
      const std::string tag = std::to_string(sequence_) + "_" + std::to_string(i);
      alone.push_back(place("alone" + tag, scripts[i]));
      together.push_back(place("together" + tag, scripts[i]));
    }
    for (const std::string& s : alone) ASSERT_EQ(run_in_child({s}), 0) << s;
    const int status = run_in_child(together);
    if (status != 0)
      for (const std::string& s : together)
        for (const auto& [name, text] : written(s)) ADD_FAILURE() << name << ":\n" << text;
    ASSERT_EQ(status, 0);
    for (size_t i = 0; i < scripts.size(); ++i) {
      const auto a = written(alone[i]), b = written(together[i]);
      ASSERT_TRUE(std::any_of(a.begin(), a.end(),
                              [](const auto& f) {
                                return f.first.ends_with(".log") &&
                                       f.second.find("| --DONE--") != std::string::npos;
                              }))
          << scripts[i] << " ends without its log saying so";
      ASSERT_EQ(a.size(), b.size()) << scripts[i];
      for (size_t k = 0; k < a.size(); ++k) {
        EXPECT_EQ(a[k].first, b[k].first) << scripts[i];
        EXPECT_EQ(a[k].second, b[k].second)
            << scripts[i] << " " << a[k].first << " (run " << i + 1 << " of the sequence)";
      }
    }
  }

  scratch_dir scratch_{"sequence", false};
  int sequence_ = 0;
};

TEST_F(Sequence, AnAdaptiveSteadyRunThenATimeRunGiveWhatEachGivesAlone) {
  same_as_alone({"adaptive_corner_p1", "decay_nonlinear"});
}

TEST_F(Sequence, ATimeRunThenAnAdaptiveSteadyRunGiveWhatEachGivesAlone) {
  same_as_alone({"decay_nonlinear", "adaptive_corner_p1"});
}

TEST_F(Sequence, TheSameScriptTwiceGivesTheSameTwice) {
  same_as_alone({"decay_nonlinear", "decay_nonlinear"});
  same_as_alone({"adaptive_corner_p1", "adaptive_corner_p1"});
}

// The subspace iteration starts from random vectors: each start of the program draws the
// same ones.
TEST_F(Sequence, AnEigenvalueRunTwiceGivesTheSameModesTwice) {
  same_as_alone({"modes_cap", "modes_cap"});
}

}  // namespace
