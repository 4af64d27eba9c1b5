// Frames of a plot file written as pictures: each frame renders with the device calls of
// the live window's replay.
#include <gtest/gtest.h>

#include <map>

#include "gfx_fixture.h"
#include "graphics/gfxfont.h"
#include "graphics/gfxframe.h"
#include "test_support.h"

namespace {

// Export devices that keep their log under the picture's name when finished.
std::map<std::string, std::vector<std::string>>& kept() {
  // The static map outlives the devices that write to it, so a test can read a picture's log by
  // name after the export has ended. It also outlives a single test.
  static std::map<std::string, std::vector<std::string>> logs;
  return logs;
}
class keeping : public recdev {
 public:
  // The name passed to the export maker becomes the key, so a second export under the same name
  // replaces the first log.
  keeping(const char* name, int32_t w, int32_t h) : recdev(w, h), name_(name) {}
  bool finish(uint16_t kind) override {
    // The log is copied before the base class finishes, so the entry that finishing adds is not
    // part of what the tests compare.
    kept()[name_] = log;
    return recdev::finish(kind);
  }

 private:
  std::string name_;
};
gfxdev* keeping_export(const char* name, uint16_t, int32_t w, int32_t h) {
  return new keeping(name, w, h);
}

class Frames : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    // The base SetUp runs first, then the export maker is replaced. Clearing the kept logs matters
    // because one test expects the map to be empty at its end.
    gfxdev_set_makers(recdev_window, keeping_export);
    kept().clear();
  }
  // A plot window with something drawn in each of its views.
  uint16_t drawn(int seed) {
    // The seed changes the colour, the line's end and the rectangle's height. Seeds 3 to 6
    // therefore give four different pictures, and frames rendered in the wrong order would not
    // compare equal.
    uint16_t w = gfxframe_window(klass, "live");
    uint16_t plot = rec(w).child, side = rec(plot).sibling;
    gfx_scaleview(plot, 0, 0, 10, 10);
    gfx_setcolor(plot, static_cast<uint8_t>(11 + seed));
    gfx_drawline(plot, 0, 0, 10, seed);
    gfx_fillrect(plot, rectd{1, 1, 3, 2.0 + seed});
    gfx_textfont(side, 2);
    gfx_drawtext(side, pointd{0.1, 0.5}, "max 3.5");
    gfx_printtext(side, pointd{0.1, 0.2}, "min");
    return w;
  }
};

TEST_F(Frames, EachFrameRendersAsItsLiveReplay) {
  scratch_dir dir("frames");
  std::string path = dir.path() + "/run.pgx";
  IOfile f{};
  filio_open_put(&f, 4096, path.c_str());
  std::vector<std::vector<std::string>> live;
  strings caption{};
  strings_copyto(caption, "u");
  for (int group = 1; group <= 2; ++group) {
    // A group is two longs, two doubles and four ushorts, then its frames. Each frame is a number,
    // a caption and a view stream, and a ushort 0 ends the group.
    filio_put_long(&f, 100 * group);
    filio_put_long(&f, 50 * group);
    filio_put_double(&f, 0.01);
    filio_put_double(&f, 0.5 * group);
    for (uint16_t v : {uint16_t(group), uint16_t(0), uint16_t(group - 1), uint16_t(2)})
      filio_put_ushort(&f, v);
    for (uint16_t frame = 1; frame <= 2; ++frame) {
      uint16_t w = drawn(2 * group + frame);
      filio_put_ushort(&f, frame);
      filio_put_string(&f, caption);
      gfx_writeview(&f, w);
      ASSERT_TRUE(gfx_exportwindow(w, "live", 2));
      // Every live export uses the same name, so its log is copied out before the next one
      // overwrites it.
      live.push_back(kept()["live"]);
      gfx_killview(w);
    }
    filio_put_ushort(&f, 0);
  }
  // A long 0 where the next group would start ends the file, which is why the third render below
  // returns 0.
  filio_put_long(&f, 0);
  filio_close_put(&f);
  strings_free(caption);

  ASSERT_TRUE(filio_open_get(&f, 4096, path.c_str()));
  gfxframe_group g;
  for (int group = 1; group <= 2; ++group) {
    std::string base = dir.path() + "/g" + std::to_string(group);
    ASSERT_EQ(gfxframe_render(&f, klass, base.c_str(), 2, g), 2);
    EXPECT_EQ(g.nodes, 100 * group);
    EXPECT_EQ(g.time, 0.5 * group);
    EXPECT_EQ(g.grid, group - 1);
    for (int frame = 1; frame <= 2; ++frame) {
      SCOPED_TRACE("group " + std::to_string(group) + " frame " + std::to_string(frame));
      const auto& got = kept()[base + "-0" + std::to_string(frame)];
      // Live logs were pushed group by group: group 2, frame 1 is at index 2 * 1 + 1 - 1 = 2.
      EXPECT_EQ(got, live[static_cast<size_t>(2 * (group - 1) + frame - 1)]);
      // Indexing the map creates an empty log for an unknown name, so the size check rules out two
      // empty logs passing as equal.
      EXPECT_GT(got.size(), 20u);
    }
  }
  EXPECT_EQ(gfxframe_render(&f, klass, "end", 2, g), 0);
  filio_close_get(&f);
  strings_free(f.name);
  // Neither the live windows nor those made while rendering may leave a view behind.
  for (uint16_t v = 1; v <= gfx_view_count; ++v)
    EXPECT_EQ(gfx_record_of(v), nullptr) << "view " << v;
}

TEST_F(Frames, AGroupWithoutItsEndIsGarbled) {
  scratch_dir dir("frames");
  std::string path = dir.path() + "/bad.pgx";
  IOfile f{};
  filio_open_put(&f, 4096, path.c_str());
  filio_put_long(&f, 10);
  filio_put_long(&f, 5);
  filio_put_double(&f, 0);
  filio_put_double(&f, 0);
  for (int i = 0; i < 3; ++i) filio_put_ushort(&f, 0);
  filio_put_ushort(&f, 1);
  uint16_t w = drawn(1);
  filio_put_ushort(&f, 1);
  strings caption{};
  filio_put_string(&f, caption);
  gfx_writeview(&f, w);
  gfx_killview(w);
  // The frame before this is complete, but 7 stands where 0 must end the group. The render returns
  // -1 and no picture is finished.
  filio_put_ushort(&f, 7);
  filio_close_put(&f);
  ASSERT_TRUE(filio_open_get(&f, 4096, path.c_str()));
  gfxframe_group g;
  EXPECT_EQ(gfxframe_render(&f, klass, (dir.path() + "/x").c_str(), 2, g), -1);
  EXPECT_EQ(gfxdev_error(), "GARBLED PLOTFILE: the group does not end with 0");
  EXPECT_TRUE(kept().empty());
  filio_close_get(&f);
  strings_free(f.name);
}

}  // namespace
