// layercheck: fails when a library includes a layer above its own, or a layer below that
// it is barred from.
// Usage: layercheck ROOT. Reads every .h and .cpp under ROOT's layer folders and under
// tests/<layer>/, and prints "file:line: ..." for each upward include; exits 1 if any.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Lowest first. A file may include its own layer and the layers before it.
constexpr std::string_view layers[] = {"runtime",  "base",   "containers", "geometry", "platform",
                                       "graphics", "linalg", "fem",        "problem",  "symbolic",
                                       "domain",   "mesh",   "assembly",   "solve",    "plots",
                                       "script",   "app"};

// Layers below a library that it still may not include: the problem record holds
// references to the parts of the layers above it and nothing of the solver or windows.
struct barred {
  std::string_view layer, below;
};
constexpr barred barred_below[] = {
    {"problem", "graphics"}, {"problem", "linalg"}, {"problem", "platform"}};

bool is_barred(std::string_view layer, std::string_view folder) {
  return std::any_of(std::begin(barred_below), std::end(barred_below),
                     [&](const barred& b) { return b.layer == layer && b.below == folder; });
}

int rank_of(std::string_view folder) {
  auto it = std::find(std::begin(layers), std::end(layers), folder);
  return it == std::end(layers) ? -1 : static_cast<int>(it - std::begin(layers));
}

// The folder named by a quoted include ("symbolic/trees.h" names symbolic), or empty.
std::string_view included_folder(std::string_view line) {
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string_view::npos || line[i] != '#') return {};
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string_view::npos || line.compare(i, 7, "include") != 0) return {};
  i = line.find_first_not_of(" \t", i + 7);
  if (i == std::string_view::npos || line[i] != '"') return {};
  size_t slash = line.find('/', i + 1), quote = line.find('"', i + 1);
  if (slash == std::string_view::npos || quote == std::string_view::npos || slash > quote)
    return {};
  return line.substr(i + 1, slash - i - 1);
}

int check_file(const fs::path& file, const fs::path& root, int own) {
  std::ifstream in(file);
  std::string line;
  int faults = 0;
  for (int number = 1; std::getline(in, line); ++number) {
    std::string_view folder = included_folder(line);
    int rank = rank_of(folder);
    const bool barred = rank >= 0 && is_barred(layers[own], folder);
    if (rank <= own && !barred) continue;
    std::printf("%s:%d: includes %.*s, a layer %s %.*s\n", fs::relative(file, root).c_str(), number,
                static_cast<int>(folder.size()), folder.data(), barred ? "barred from" : "above",
                static_cast<int>(layers[own].size()), layers[own].data());
    ++faults;
  }
  return faults;
}

int check_tree(const fs::path& dir, const fs::path& root, int own) {
  int faults = 0;
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const fs::path& p = entry.path();
    if (entry.is_regular_file() && (p.extension() == ".h" || p.extension() == ".cpp"))
      files.push_back(p);
  }
  std::sort(files.begin(), files.end());
  for (const auto& p : files) faults += check_file(p, root, own);
  return faults;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: layercheck ROOT\n");
    return 2;
  }
  const fs::path root = argv[1];
  if (!fs::is_directory(root)) {
    std::fprintf(stderr, "layercheck: %s is not a directory\n", argv[1]);
    return 2;
  }
  int faults = 0, folders = 0;
  for (int own = 0; own < static_cast<int>(std::size(layers)); ++own) {
    for (const fs::path& dir : {root / layers[own], root / "tests" / layers[own]}) {
      if (!fs::is_directory(dir)) continue;
      ++folders;
      faults += check_tree(dir, root, own);
    }
  }
  if (faults > 0) {
    std::printf("%d upward include%s\n", faults, faults == 1 ? "" : "s");
    return 1;
  }
  std::printf("layers kept: %d folders checked\n", folders);
  return 0;
}
