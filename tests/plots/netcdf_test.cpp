// The classic netCDF writer: headers compared byte for byte with ones built by hand from
// the format's layout, and files read back by ncdump, a reader that is not ours.
#include "plots/netcdf.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>

#include "plots/command_output.h"
#include "test_support.h"

namespace {

std::string run(const std::string& cmd) { return command_output(cmd); }

// Hand-built pieces of a header: big-endian integers and padded names.
struct bytes {
  std::string s;
  // The shifts 24, 16, 8, 0 put the high byte first whatever the host's own byte order, so 10
  // becomes 00 00 00 0A. Returning the object lets a header be written as one chain in file order.
  bytes& i32(uint32_t v) {
    for (int k = 24; k >= 0; k -= 8) s.push_back(static_cast<char>(v >> k));
    return *this;
  }
  bytes& f32(float v) {
    uint32_t b;
    // Copies the bit pattern rather than converting the value, so the float's IEEE bits go through
    // i32 and come out big-endian.
    std::memcpy(&b, &v, 4);
    return i32(b);
  }
  bytes& f64(double v) {
    uint64_t b;
    std::memcpy(&b, &v, 8);
    // High word first, then low: together with i32 this gives all eight bytes in big-endian order.
    i32(static_cast<uint32_t>(b >> 32));
    return i32(static_cast<uint32_t>(b));
  }
  bytes& name(const std::string& n) {
    i32(static_cast<uint32_t>(n.size()));
    s += n;
    // The length written above is the unpadded one. The outer % 4 keeps a name whose length is
    // already a multiple of four from gaining four more zeros: 5 characters get 3 zeros, 4 get
    // none.
    s.append((4 - n.size() % 4) % 4, '\0');
    return *this;
  }
  bytes& raw(const char* t, size_t n) {
    s.append(t, n);
    return *this;
  }
};

class Netcdf : public ::testing::Test {
 protected:
  std::string path(const char* n) { return dir_.path() + "/" + n; }
  scratch_dir dir_{"netcdf"};
};

TEST_F(Netcdf, AnEmptyFileIsThirtyTwoBytesThatNcdumpReadsAsClassic) {
  std::string f = path("empty.nc");
  uint16_t id = netcdf_cdf_create(f.c_str(), 512);
  ASSERT_NE(id, 0);
  ASSERT_TRUE(netcdf_cdf_enddef(id, 0));
  ASSERT_TRUE(netcdf_cdf_close(id));
  // The magic, the record count, then three absent lists (dimensions, global attributes,
  // variables), each a zero tag and a zero count: 4 + 7 x 4 = 32 bytes.
  std::string expected = bytes().raw("CDF\1", 4).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).s;
  EXPECT_EQ(read_file(f), expected);
  EXPECT_EQ(run("ncdump -k " + f), "classic\n");
  EXPECT_NE(run("ncdump " + f).find("netcdf empty {\n}"), std::string::npos);
}

TEST_F(Netcdf, NamesArePaddedToFourBytesWithZeros) {
  // One dimension of each name length: the header grows by 8 + 4 and 12 + 4.
  struct {
    const char* name;
    // The 32 bytes already hold the dimension list's tag and count, so one entry adds only its
    // name length, its padded name and its size.
    size_t size;
  } cases[] = {{"abcd", 32 + 8 + 4}, {"abcde", 32 + 12 + 4}};
  for (const auto& c : cases) {
    std::string f = path(c.name);
    uint16_t id = netcdf_cdf_create(f.c_str(), 64);
    EXPECT_EQ(netcdf_cdf_def_dim(id, c.name, 7), 1);
    ASSERT_TRUE(netcdf_cdf_enddef(id, 0));
    ASSERT_TRUE(netcdf_cdf_close(id));
    std::string got = read_file(f);
    ASSERT_EQ(got.size(), c.size) << c.name;
    std::string dims = bytes().i32(10).i32(1).name(c.name).i32(7).s;
    // Offset 8 skips the magic and the record count; the dimension list comes next.
    EXPECT_EQ(got.substr(8, dims.size()), dims) << c.name;
  }
}

// The steady 3 x 2 grid of one float expression with its two double attributes.
uint16_t define_grid(const std::string& f) {
  uint16_t id = netcdf_cdf_create(f.c_str(), 32768);
  // Variable id 0 makes this an attribute of the whole file, so it lands in the global list ahead
  // of the variables.
  netcdf_cdf_def_attr_text(id, 0, "title", "Heat");
  // Dimensions and variables are defined in turn here, yet the header groups them by kind. Ids
  // count from 1 within each kind, while the dimension ids stored in the file count from 0.
  uint16_t dx = netcdf_cdf_def_dim(id, "x", 3);
  uint16_t vx = netcdf_cdf_def_var(id, "x", netcdf_float, dx);
  uint16_t dy = netcdf_cdf_def_dim(id, "y", 2);
  uint16_t vy = netcdf_cdf_def_var(id, "y", netcdf_float, dy);
  uint16_t vu = netcdf_cdf_def_var(id, "u", netcdf_float, dx, dy);
  EXPECT_EQ(vx, 1);
  EXPECT_EQ(vy, 2);
  EXPECT_EQ(vu, 3);
  netcdf_cdf_def_attr_double(id, vu, "valid_range", -9.9e36, 9.9e36);
  netcdf_cdf_def_attr_double(id, vu, "missing_value", 1e37);
  return id;
}

// The bytes expected from define_grid after its definitions end with no records. Any change to the
// names, types or attributes there needs the same change here, including the size sum, from which
// every data offset is derived.
std::string grid_header() {
  bytes h;
  h.raw("CDF\1", 4).i32(0);
  h.i32(10).i32(2).name("x").i32(3).name("y").i32(2);
  // A text value is stored like a name, as a count and then padded characters, so name() also
  // writes "Heat"; the 2 before it is the char type.
  h.i32(12).i32(1).name("title").i32(2).name("Heat");
  h.i32(11).i32(3);
  // Header size: 32, dimensions 2 x 12, title 24, x and y 2 x 36, u 40, its attributes 40 + 36.
  const uint32_t size = 32 + 24 + 24 + 72 + 40 + 40 + 36;
  // After the name come the number of dimensions and their ids, an absent attribute list, the type
  // (5 is float), the data size in bytes and the offset of the data. The sum above is 268, so x
  // starts at 268, y at 280 and u at 288.
  h.name("x").i32(1).i32(0).i32(0).i32(0).i32(5).i32(12).i32(size);
  h.name("y").i32(1).i32(1).i32(0).i32(0).i32(5).i32(8).i32(size + 12);
  h.name("u").i32(2).i32(0).i32(1).i32(12).i32(2);
  h.name("valid_range").i32(6).i32(2).f64(-9.9e36).f64(9.9e36);
  h.name("missing_value").i32(6).i32(1).f64(1e37);
  h.i32(5).i32(24).i32(size + 20);
  return h.s;
}

TEST_F(Netcdf, TheHeaderOfAThreeByTwoGridIsTheOneBuiltByHand) {
  std::string f = path("grid.cdf");
  uint16_t id = define_grid(f);
  ASSERT_TRUE(netcdf_cdf_enddef(id, 0));
  // A put names no variable, so the values must come in file order: three for x, two for y, then
  // six for u. That is 11 floats, the 44 bytes checked below.
  for (float v : {0.f, 1.f, 2.f, 0.f, 1.f}) netcdf_cdf_put_single(id, v);
  for (float v : {1.f, 2.f, 3.f, 4.f, 5.f, 6.f}) netcdf_cdf_put_single(id, v);
  ASSERT_TRUE(netcdf_cdf_close(id));
  std::string h = grid_header();
  std::string got = read_file(f);
  ASSERT_EQ(got.size(), h.size() + 44);
  EXPECT_EQ(got.substr(0, h.size()), h);
  std::string dump = run("ncdump " + f);
  EXPECT_NE(dump.find("u =\n  1, 2,\n  3, 4,\n  5, 6 ;"), std::string::npos) << dump;
  EXPECT_NE(dump.find("x = 0, 1, 2 ;"), std::string::npos) << dump;
}

TEST_F(Netcdf, RecordsFollowOneAnotherAndTheHeaderCountsThem) {
  // Record variables of vsizes 4 and 8: a record is 12 bytes, so the third record of the
  // first starts 24 bytes after its begin.
  std::string f = path("rec.cdf");
  uint16_t id = netcdf_cdf_create(f.c_str(), 16);
  // Length 0 makes this the record dimension, which ncdump shows as UNLIMITED.
  uint16_t dt = netcdf_cdf_def_dim(id, "t", 0);
  uint16_t d2 = netcdf_cdf_def_dim(id, "p", 2);
  netcdf_cdf_def_var(id, "t", netcdf_float, dt);
  netcdf_cdf_def_var(id, "v", netcdf_float, dt, d2);
  netcdf_cdf_def_var(id, "fixed", netcdf_long, d2);
  ASSERT_TRUE(netcdf_cdf_enddef(id, 0));
  // "fixed" is defined last, but fixed-size data precedes all records in the file, so its two
  // values have to be written first.
  netcdf_cdf_put(id, int32_t{7});
  netcdf_cdf_put(id, int32_t{-8});
  for (int r = 0; r < 3; ++r) {
    // Quarters are exact in binary, so the third record's 0.5 can be compared byte for byte.
    netcdf_cdf_put_single(id, static_cast<float>(r) / 4);
    netcdf_cdf_put_single(id, static_cast<float>(10 * r));
    netcdf_cdf_put_single(id, static_cast<float>(10 * r + 1));
    // Reopening and ending the definitions after each record updates the count in the header; the
    // next puts still carry on after the data already written.
    netcdf_cdf_redefine(id);
    ASSERT_TRUE(netcdf_cdf_enddef(id, static_cast<uint32_t>(r + 1)));
  }
  ASSERT_TRUE(netcdf_cdf_close(id));
  std::string got = read_file(f);
  // Header: 32 + dims (8+4)*2 + vars 36 + 40 + 40 (with ids) = 32 + 24 + 116.
  const size_t header = 32 + 24 + 36 + 40 + 40;
  ASSERT_EQ(got.size(), header + 8 + 3 * 12);
  std::string third = bytes().f32(0.5f).f32(20.f).f32(21.f).s;
  // The offset skips the 8 bytes of "fixed" and two records of 12.
  EXPECT_EQ(got.substr(header + 8 + 24, 12), third);
  std::string dump = run("ncdump " + f);
  EXPECT_NE(dump.find("t = UNLIMITED ; // (3 currently)"), std::string::npos) << dump;
  EXPECT_NE(dump.find("v =\n  0, 1,\n  10, 11,\n  20, 21 ;"), std::string::npos) << dump;
  EXPECT_NE(dump.find("fixed = 7, -8 ;"), std::string::npos) << dump;
}

TEST_F(Netcdf, ARestatedAttributeOfAnotherTypeOrCountLeavesTheHeader) {
  std::string f = path("restate.cdf");
  uint16_t id = define_grid(f);
  ASSERT_TRUE(netcdf_cdf_enddef(id, 0));
  netcdf_cdf_redefine(id);
  netcdf_cdf_def_attr_single(id, 3, "valid_range", 1.f, 2.f);  // other type
  netcdf_cdf_def_attr_double(id, 3, "valid_range", 1.0);       // other count
  netcdf_cdf_def_attr_text(id, 0, "title", "Longer title");    // other size
  netcdf_cdf_def_attr_double(id, 3, "extra", 1.0);             // not there
  ASSERT_TRUE(netcdf_cdf_enddef(id, 0));
  ASSERT_TRUE(netcdf_cdf_close(id));
  // No values were put, so the file is the header alone, and a byte comparison shows that none of
  // the four calls changed or added anything.
  EXPECT_EQ(read_file(f), grid_header());

  id = define_grid(f);
  ASSERT_TRUE(netcdf_cdf_enddef(id, 0));
  netcdf_cdf_redefine(id);
  // Same name, type and count as in define_grid, so the new values replace the old ones in place
  // and the header keeps its size.
  netcdf_cdf_def_attr_double(id, 3, "valid_range", 1.0, 6.0);
  ASSERT_TRUE(netcdf_cdf_enddef(id, 0));
  ASSERT_TRUE(netcdf_cdf_close(id));
  EXPECT_EQ(read_file(f).size(), grid_header().size());
  EXPECT_NE(run("ncdump -h " + f).find("u:valid_range = 1., 6. ;"), std::string::npos);
}

TEST_F(Netcdf, EnddefTwiceAndBadIdsDoNothing) {
  std::string f = path("twice.cdf");
  uint16_t id = define_grid(f);
  ASSERT_TRUE(netcdf_cdf_enddef(id, 0));
  // The definitions are already ended and were not reopened, so the call fails and its count of 5
  // must not reach the header, as the comparison below confirms.
  EXPECT_FALSE(netcdf_cdf_enddef(id, 5));
  ASSERT_TRUE(netcdf_cdf_close(id));
  EXPECT_EQ(read_file(f), grid_header());
  // Zero, an id that has just been closed, and one this test never obtained.
  for (uint16_t bad : {uint16_t{0}, id, uint16_t{900}}) {
    EXPECT_EQ(netcdf_cdf_def_dim(bad, "x", 1), 0);
    EXPECT_EQ(netcdf_cdf_def_var(bad, "x", netcdf_float, 1), 0);
    EXPECT_FALSE(netcdf_cdf_enddef(bad, 0));
    netcdf_cdf_put(bad, 1.0);
  }
}

TEST_F(Netcdf, SeventyThousandRecordsAreCountedInFull) {
  std::string f = path("many.cdf");
  uint16_t id = netcdf_cdf_create(f.c_str(), 32768);
  uint16_t dt = netcdf_cdf_def_dim(id, "t", 0);
  netcdf_cdf_def_var(id, "t", netcdf_float, dt);
  ASSERT_TRUE(netcdf_cdf_enddef(id, 0));
  // More than 16 bits can hold: a count cut to 16 bits would read 70000 - 65536 = 4464.
  const uint32_t n = 70000;
  for (uint32_t r = 1; r <= n; ++r) netcdf_cdf_put_single(id, static_cast<float>(r));
  netcdf_cdf_redefine(id);
  ASSERT_TRUE(netcdf_cdf_enddef(id, n));
  ASSERT_TRUE(netcdf_cdf_close(id));
  EXPECT_NE(run("ncdump -h " + f).find("(70000 currently)"), std::string::npos);
}

TEST_F(Netcdf, ALayoutBeyondTwoGigabytesIsRefusedNamingTheFile) {
  std::string f = path("huge.cdf");
  uint16_t id = netcdf_cdf_create(f.c_str(), 64);
  uint16_t a = netcdf_cdf_def_dim(id, "a", 65536);
  uint16_t b = netcdf_cdf_def_dim(id, "b", 4096);
  // 65536 x 4096 doubles of 8 bytes are exactly 2^31 bytes, one more than a signed 32-bit offset
  // can express.
  netcdf_cdf_def_var(id, "v", netcdf_double, a, b);
  EXPECT_FALSE(netcdf_cdf_enddef(id, 0));
  EXPECT_NE(netcdf_cdf_error(id).find(f), std::string::npos);
  EXPECT_NE(netcdf_cdf_error(id).find("2 GiB"), std::string::npos);
  EXPECT_FALSE(netcdf_cdf_close(id));
  EXPECT_FALSE(std::filesystem::exists(f));
  // Checks the whole directory, so a leftover under another name would also fail the test.
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

// A file-size limit in a child process makes the writes fail; SIGXFSZ is ignored so the
// write reports EFBIG.
int limited_child(const std::string& f, bool publish_first) {
  // The size limit applies to a whole process, so it is set in a child and the test runner keeps
  // its own. The child leaves through _exit, which skips the destructors and exit handlers
  // inherited from the parent, among them the fixture's scratch directory.
  pid_t pid = ::fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    uint16_t id = define_grid(f);
    if (!netcdf_cdf_enddef(id, 0)) ::_exit(3);
    // One complete grid: 3 + 2 + 6 values, 44 bytes.
    for (int k = 0; k < 11; ++k) netcdf_cdf_put_single(id, 1.f);
    if (publish_first && !netcdf_cdf_publish(id)) ::_exit(4);
    // Leaves room for the header, the grid and two more floats, so the failure can only come from
    // the 4096 values that follow.
    rlimit lim{static_cast<rlim_t>(grid_header().size() + 44 + 8), RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    for (int k = 0; k < 4096; ++k) netcdf_cdf_put_single(id, 2.f);
    netcdf_cdf_sync(id);
    // Read before the close, because a closed id is no longer valid.
    bool named = netcdf_cdf_error(id).find(f) != std::string::npos;
    ::_exit(netcdf_cdf_close(id) ? 5 : named ? 0 : 6);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // 0 is the expected outcome; 3 and 4 mean the setup failed, 5 that the close reported success, 6
  // that the error did not name the file, and 100 that the child did not exit normally.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST_F(Netcdf, AFailedWriteIsReportedAndCutBack) {
  std::string f = path("cut.cdf");
  // Never published: nothing stays on the disk.
  ASSERT_EQ(limited_child(f, false), 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
  // Published: cut back to the header and the data of the last complete end of definitions.
  ASSERT_EQ(limited_child(f, true), 0);
  // The definitions ended before any value was put, so the cut removes even the complete grid and
  // leaves only the header.
  EXPECT_EQ(read_file(f), grid_header());
}

}  // namespace
