// Export files: their names, the printed file with its header, FORMAT lines, the filling
// of undefined values, and what a failed open or write leaves on the disk.
#include "plots/exporter.h"
#include "assembly/sysdat.h"

#include <gtest/gtest.h>

#include <sstream>

#include <sys/resource.h>
#include <sys/stat.h>
#include <algorithm>

#include <csignal>
#include <filesystem>

#include "plots/plot.h"
#include "raise_capture.h"
#include "test_support.h"
#include "windows_part.h"

namespace {

// Fixture with a problem named heat.pde in a scratch directory and one plot at list position 7,
// which is where the 07 in every expected name comes from. Banner and header texts are fixed, so
// that whole headers can be compared as strings.
class Exporter : public ::testing::Test {
 protected:
  void SetUp() override {
    register_windows_part();
    sysdat_register_part();
    problem_ = pdedat_new_pde((dir_.path() + "/heat.pde").c_str());
    strings_copyto(problem_->header, "heat.pde  12:00:00 1/2/27");
    strings_copyto(banner_, "Quorvex Version 1.0a  12:00:00 1/1/27");
    // Two globals now point at the fixture's own objects. TearDown has to clear both before it
    // frees what they point at, or they would be left dangling for the next test.
    exporter_banner = &banner_;
    pdedat_current = problem_;
    plot_.list_position = 7;
    strings_copyto(plot_.title, "CONTOUR(u)");
  }
  void TearDown() override {
    exporter_banner = nullptr;
    pdedat_current = nullptr;
    plot_free_one();
    strings_free(banner_);
    pdedat_free_pde(problem_);
  }
  void plot_free_one() {
    for (strings* s : {&plot_.title, &plot_.export_name, &plot_.file_name, &plot_.format})
      strings_free(*s);
  }
  // Builds the name in plot_.export_name and returns it without the scratch directory and the
  // slash after it. A name in some other directory comes back whole, which is how the test with an
  // absolute file name sees that the directory was kept.
  std::string name(const char* ext, uint8_t no_counter, uint8_t form) {
    print_file_name(problem_, plot_, ext, no_counter, form);
    std::string s = strings_text(plot_.export_name);
    return s.substr(0, dir_.path().size()) == dir_.path() ? s.substr(dir_.path().size() + 1) : s;
  }
  // One printed file: the header and a line.
  void print_once() {
    exporter_file f;
    exporter_get_print_file(problem_, plot_, 1, f);
    exporter_print_header(problem_, f, plot_);
    exporter_printf(f, "stage %d\n", problem_->stage);
    exporter_close(problem_, f);
  }
  // The file is read after the close, by the name left in f. Each call therefore finds its own
  // file even when the counter in the name changes between calls.
  std::string header() {
    exporter_file f;
    exporter_get_print_file(problem_, plot_, 2, f);
    exporter_print_header(problem_, f, plot_);
    exporter_close(problem_, f);
    return read_file(f.name);
  }

  scratch_dir dir_{"export"};
  pde* problem_ = nullptr;
  plot plot_{};
  strings banner_{};
};

// Only one counter goes into a name: the mode of an eigenvalue problem, else the stage if there is
// more than one, else the number of writes of a time-dependent problem. The last row has both
// stages and a mode, and 4 wins over 2. Both forms are checked: .p07 with the number in the
// extension, and _07.tbl with it in the stem.
TEST_F(Exporter, NamesFollowTheCounterOfTheProblem) {
  struct Case {
    uint8_t eigen, timedep;
    uint16_t stages, stage, mode, writes;
    const char *printed, *table;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0, "heat.p07", "heat_07.tbl"},
      {0, 0, 2, 2, 0, 0, "heat.p07_2", "heat_07_2.tbl"},
      {0, 0, 1, 1, 0, 0, "heat.p07", "heat_07.tbl"},  // one stage counts nothing
      {0, 1, 0, 0, 0, 3, "heat.p07_3", "heat_07_3.tbl"},
      {1, 0, 2, 2, 4, 0, "heat.p07_4", "heat_07_4.tbl"},  // the mode before the stage
  };
  for (const Case& c : cases) {
    problem_->eigen = c.eigen;
    problem_->timedep = c.timedep;
    problem_->stages = c.stages;
    problem_->stage = c.stage;
    problem_->mode = c.mode;
    plot_.export_writes = c.writes;
    EXPECT_EQ(name(".p", 0, 1), c.printed);
    EXPECT_EQ(name(".tbl", 0, 2), c.table);
    EXPECT_EQ(name(".p", 1, 1), "heat.p07") << "no counter";
  }
  // With the counters off only the list position shapes the name. It is padded to two digits and
  // not cut at three: 3 gives heat_03.cdf and 123 gives heat_123.cdf.
  problem_->eigen = problem_->timedep = 0;
  problem_->stages = 0;
  for (int pos : {3, 12, 123}) {
    plot_.list_position = static_cast<uint16_t>(pos);
    EXPECT_EQ(name(".cdf", 0, 2),
              "heat_" + std::string(pos < 10 ? "0" : "") + std::to_string(pos) + ".cdf");
  }
}

TEST_F(Exporter, AFileNameReplacesTheNameAndAddsNoExtension) {
  plot_.flags |= plot_flag_file;
  strings_copyto(plot_.file_name, "out.txt");
  problem_->stages = 2;
  problem_->stage = 2;
  // The counter follows the complete given name, its extension included, and the .tbl passed in is
  // dropped. name() strips the directory, so the next line looks at the stored path itself.
  EXPECT_EQ(name(".tbl", 0, 2), "out.txt_2") << "in the problem's directory";
  EXPECT_EQ(std::string(strings_text(plot_.export_name)), dir_.path() + "/out.txt_2");
  strings_copyto(plot_.file_name, "/elsewhere/out.txt");
  EXPECT_EQ(name(".tbl", 1, 2), "/elsewhere/out.txt") << "a directory of its own is kept";
}

TEST_F(Exporter, StagesWriteTheirOwnFilesAndMergeAppendsToOne) {
  problem_->stages = 2;
  for (uint16_t s = 1; s <= 2; ++s) {
    problem_->stage = s;
    print_once();
  }
  EXPECT_TRUE(std::filesystem::exists(dir_.path() + "/heat.p07_1"));
  std::string second = read_file(dir_.path() + "/heat.p07_2");
  EXPECT_NE(second.find("stage 2\n"), std::string::npos) << second;
  EXPECT_EQ(second.find("stage 1\n"), std::string::npos) << second;

  plot_.flags |= plot_flag_merge;
  // The two prints above have already been counted. From 0 the first merged print starts heat.p07
  // and the second appends to it, which leaves the count at 2.
  plot_.export_writes = 0;
  for (uint16_t s = 1; s <= 2; ++s) {
    problem_->stage = s;
    print_once();
  }
  std::string merged = read_file(dir_.path() + "/heat.p07");
  EXPECT_NE(merged.find("stage 1\n"), std::string::npos) << merged;
  EXPECT_GT(merged.find("stage 2\n"), merged.find("stage 1\n")) << merged;
  EXPECT_EQ(plot_.export_writes, 2);
}

// The settings pile up from step to step: timedep stays on when the stages are set, and both stay
// on when eigen is set. Each new expectation therefore also shows which line wins: mode before
// stage, stage before time.
TEST_F(Exporter, TheHeaderNamesTheModeStageOrTime) {
  const std::string head =
      "{\nQuorvex Version 1.0a  12:00:00 1/1/27\nheat.pde  12:00:00 1/2/27\nTitle: CONTOUR(u)\n";
  EXPECT_EQ(header(), head + "}\n") << "a steady problem has no fourth line";
  problem_->timedep = 1;
  problem_->time = 0.25;
  EXPECT_EQ(header(), head + " Time  0.25\n}\n") << "the real has its sign column";
  problem_->stages = 3;
  problem_->stage = 2;
  EXPECT_EQ(header(), head + " Stage 2\n}\n");
  problem_->eigen = 1;
  problem_->mode = 3;
  EXPECT_EQ(header(), head + " Mode  3\n}\n");
}

// The text of one point line.
std::string point_line(pde* problem, const char* format, std::initializer_list<double> v,
                       uint8_t exterior = 0) {
  // No file is opened for f. The formatter collects its output in f.text, which is all that is
  // needed here.
  exporter_file f;
  // Holds the lists so that they are freed when exporter_print_point raises as well; the test of a
  // bad value index leaves this function that way.
  struct held {
    vectord values{};
    strings s{};
    ~held() {
      vectord_free(values);
      strings_free(s);
    }
  } h;
  for (double x : v) vectord_one_more(h.values, x);
  strings_copyto(h.s, format);
  // The coordinates all differ, so that a swapped code shows up: #x #y #z read 1 2 3, #p #q read
  // 1.5 2.5, #d reads 0.75 and #t reads 4. The 12 in the text location is the line an error has to
  // name.
  exporter_print_point(problem, f, pointd{1.5, 2.5}, point3d{1, 2, 3}, 0.75, 4, h.values, h.s,
                       textloc{1, 7, 12}, exterior);
  return f.text;
}

// Printed values stand 5 to a line, 12 significant digits right-aligned in 15 columns, and
// every one can be read back: long ones are still kept apart by a blank.
TEST_F(Exporter, PrintedValuesReadBackWhateverTheirLength) {
  // Seven values make one line of five and one of two. Some are wider than the field:
  // -1.23456789012e-05 takes 18 characters in 15 columns, so without an added blank it would run
  // into the value before it.
  const std::vector<double> v = {0.00499439228952, 0.00998878457904,   1.5,
                                 -0.123456789012,  -1.23456789012e-05, 0.0199775691581,
                                 3.14159265358979};
  exporter_file f;
  exporter_print_values(f, v.data(), static_cast<int32_t>(v.size()));
  const std::string text = f.text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
  // Each value a word of its own.
  std::istringstream in(text);
  for (double want : v) {
    std::string word;
    ASSERT_TRUE(in >> word) << text;
    const double got = std::stod(word);
    // What was printed has 12 digits, so the wanted value is cut to 12 in the same way before an
    // exact comparison; 3.14159265358979 becomes 3.14159265359.
    char twelve[32];
    std::snprintf(twelve, sizeof twelve, "%.12g", want);
    EXPECT_EQ(got, std::stod(twelve)) << word;
  }
  std::string rest;
  EXPECT_FALSE(in >> rest) << text;
  // Short values keep the 15-column field.
  exporter_file g;
  const double short_ones[2] = {1.5, -2};
  exporter_print_values(g, short_ones, 2);
  EXPECT_EQ(g.text, "            1.5             -2\n");
}

TEST_F(Exporter, FormatCodesGiveTheirFields) {
  struct Case {
    const char* format;
    std::initializer_list<double> values;
    const char* line;
  };
  const Case cases[] = {
      {"#X#B#1#N", {5, 6}, "1\t5\n\n"},
      {"#R#I#,#E", {5, 6, 7}, "5,6,7,\n"},
      {"#r#i#,#e", {5, 6, 7}, "5,6,7,\n"},  // either case
      {"#R#I;", {1, 2}, "1;2;\n"},          // the end of the text closes the repeat
      {"#x #y #z #p #q #d #t", {}, "1 2 3 1.5 2.5 0.75 4\n"},
      {"a#Wb", {9}, "a9Wb\n"},  // an unknown code: value 1, then the text
      {"#2/#3", {1, 2.5, 1e-7}, "2.5/1e-07\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(point_line(problem_, c.format, c.values), c.line) << c.format;
  // A point marked as exterior gets its whole line wrapped in braces with the word exterior.
  EXPECT_EQ(point_line(problem_, "#1", {8}, 1), "{ exterior: 8 }\n");
}

TEST_F(Exporter, AValueIndexBeyondTheValuesIsAnErrorAtTheFormat) {
  EXPECT_EQ(raise_capture_run([&] { point_line(problem_, "#1 #3", {1, 2}); }), vem_code_reported);
  EXPECT_EQ(raise_capture::last().message, "Illegal Argument Index");
  EXPECT_FALSE(raise_capture::last().exec);
  EXPECT_EQ(raise_capture::last().where.line, 12);
}

// Undefined values at the front take the first defined one, later ones take the one before them:
// {u, 3, u, 5} becomes {3, 3, 3, 5}. The returned value is the first of the filled list, and
// undefined if nothing in it was defined or it is empty.
TEST(ExporterFillin, UndefinedValuesTakeTheirNeighbours) {
  const double u = exporter_undefined;
  struct Case {
    std::vector<double> in, out;
    double first;
  };
  const Case cases[] = {
      {{u, 3, u, 5}, {3, 3, 3, 5}, 3},
      {{2, u, u}, {2, 2, 2}, 2},
      {{u, u, u}, {u, u, u}, u},
      {{}, {}, u},
  };
  for (const Case& c : cases) {
    vectord v{};
    for (double x : c.in) vectord_one_more(v, x);
    EXPECT_EQ(fillin(v), c.first);
    ASSERT_EQ(v.length, static_cast<int32_t>(c.out.size()));
    // Undefined entries are compared with ==, so exporter_undefined has to be an ordinary number;
    // a NaN would not equal itself. The list counts from 1, the vector from 0.
    for (int32_t k = 1; k <= v.length; ++k) EXPECT_EQ(v(k), c.out[k - 1]) << k;
    vectord_free(v);
  }
}

// A missing folder, a FIFO or a symbolic link at the name, for a new file and for a MERGE
// file's later appends alike: the file and the reason, and what stands there is kept.
TEST_F(Exporter, AFileThatCannotBeOpenedIsAnExecutionErrorAndALogLine) {
  // This file is the target of the link below. Its text is compared at the end to show that
  // nothing was written through the link.
  dir_.write("mine", "the user's");
  // Nobody reads from this FIFO, so an ordinary blocking open for writing would hang the test. The
  // export has to notice what stands at the name instead.
  ASSERT_EQ(::mkfifo((dir_.path() + "/pipe").c_str(), 0666), 0);
  std::filesystem::create_symlink(dir_.path() + "/mine", dir_.path() + "/link");
  const struct {
    const char* name;
    bool merged;
    const char* reason;
  } cases[] = {
      {"missing/out.txt", false, "No such file or directory"},
      {"pipe", false, "Is a FIFO"},
      {"pipe", true, "Is a FIFO"},
      {"link", false, "Is a symbolic link"},
      {"link", true, "Is a symbolic link"},
  };
  std::string log_path = dir_.path() + "/run.log";
  for (const auto& c : cases) {
    // Opened with "w" for every case, so the log holds the line of that case alone. It is closed
    // before it is read, which also flushes it.
    problem_->log = std::fopen(log_path.c_str(), "w");
    plot_.flags |= plot_flag_file;
    if (c.merged)
      plot_.flags |= plot_flag_merge;
    else
      plot_.flags &= ~static_cast<uint32_t>(plot_flag_merge);
    plot_.export_writes = c.merged ? 1 : 0;  // a merged write after the first appends
    strings_copyto(plot_.file_name, (dir_.path() + "/" + c.name).c_str());
    exporter_file f;
    EXPECT_EQ(raise_capture_run([&] { exporter_get_print_file(problem_, plot_, 1, f); }),
              vem_code_reported);
    const std::string want =
        "Can't open Export File " + dir_.path() + "/" + c.name + ": " + c.reason;
    EXPECT_EQ(raise_capture::last().message, want) << c.name << (c.merged ? " merged" : "");
    EXPECT_TRUE(raise_capture::last().exec);
    std::fclose(problem_->log);
    problem_->log = nullptr;
    EXPECT_EQ(read_file(log_path), want + "\n");
  }
  // symlink_status looks at the name itself. Plain status would follow the link and report the
  // regular file behind it.
  EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(dir_.path() + "/pipe")));
  EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(dir_.path() + "/link")));
  EXPECT_EQ(read_file(dir_.path() + "/mine"), "the user's");
}

// In a child, under a file-size limit: a new file that cannot be completed leaves the older
// one, and an append that cannot be completed is cut back to the earlier content.
[[noreturn]] void limited_child(pde* problem, plot& p, const std::string& dir) {
  ::signal(SIGXFSZ, SIG_IGN);
  // With SIGXFSZ ignored, a write past 300 bytes fails with an error instead of killing the
  // process. The hard limit is lowered too and an ordinary process can't raise it again, hence the
  // child.
  struct rlimit lim = {300, 300};
  ::setrlimit(RLIMIT_FSIZE, &lim);
  bool ok = true;
  // Writes the numbers 0 to 999, 3890 bytes with their line ends, far beyond the limit. The
  // failure may surface in any of the exporter calls, so all of them run inside the capture.
  auto big_write = [&](uint8_t merge) {
    if (merge != 0) p.flags |= plot_flag_merge;
    exporter_file f;
    exporter_get_print_file(problem, p, 1, f);
    for (int i = 0; i < 1000; ++i) exporter_printf(f, "%d\n", i);
    exporter_close(problem, f);
  };
  // The plain write has to come first: big_write sets the merge flag and never clears it.
  for (uint8_t merge = 0; merge <= 1; ++merge) {
    p.export_writes = merge;  // the merged write is a second one: it appends
    int code = raise_capture_run([&] { big_write(merge); });
    const std::string& m = raise_capture::last().message;
    ok = ok && code == vem_code_reported &&
         m == "Can't write Export File " + dir + "/heat.p07: File too large";
    if (!ok) std::fprintf(stderr, "%s\n", m.c_str());
    ok = ok && read_file(dir + "/heat.p07") == "older\n";
  }
  // The directory may hold nothing but the older file, so a temporary file left behind by the
  // failed writes would fail the check.
  std::vector<std::string> left;
  for (auto& e : std::filesystem::directory_iterator(dir)) left.push_back(e.path().filename());
  ok = ok && left == std::vector<std::string>{"heat.p07"};
  std::fprintf(stderr, ok ? "kept\n" : "not kept\n");
  std::_Exit(ok ? 0 : 1);
}

TEST_F(Exporter, AFailedWriteKeepsWhatTheDiskHad) {
  dir_.write("heat.p07", "older\n");
  EXPECT_EXIT(limited_child(problem_, plot_, dir_.path()), ::testing::ExitedWithCode(0), "kept");
}

}  // namespace
