// The view stream: its bytes, the way back into a view tree, long polylines, and streams
// that are cut or do not fit the tree.
#include <gmock/gmock.h>

#include <random>

#include "graphics/gfx_fixture.h"
#include "runtime/debug.h"
#include "test_support.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class ViewStream : public GfxTest {
 protected:
  std::string write(uint16_t view) {
    std::string path = dir.path() + "/stream.pgx";
    IOfile f{};
    filio_open_put(&f, 512, path.c_str());
    gfx_writeview(&f, view);
    filio_close_put(&f);
    strings_free(f.name);
    return read_file(path);
  }
  // Reads bytes into the tree at view; returns what went to standard error.
  std::string read(const std::string& bytes, uint16_t view) {
    std::string path = dir.write("in.pgx", bytes);
    IOfile f{};
    EXPECT_TRUE(filio_open_get(&f, 64, path.c_str()));
    testing::internal::CaptureStderr();
    gfx_readview(&f, view);
    std::string said = testing::internal::GetCapturedStderr();
    filio_close_get(&f);
    strings_free(f.name);
    return said;
  }
  // A window with a transient child and a permanent one, as the plot windows are.
  struct tree {
    uint16_t w, a, b;
  };
  tree make_tree() {
    uint16_t w = window(400, 400);
    uint16_t a = gfx_newview(w, 0, 0, 1, 1, 1);
    uint16_t b = gfx_newview(w, 0, 0, 1, 1, 0);
    return {w, a, b};
  }
  scratch_dir dir{"gfxstream"};
};

static std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (i > 0) s += i % 4 == 0 ? " " : "";
    s += digits[c >> 4];
    s += digits[c & 15];
  }
  return s;
}

TEST_F(ViewStream, GoldenBytesOfASmallTreeWithATransientChild) {
  tree t = make_tree();
  gfx_moveto(t.w, 0.5, 0.25);
  gfx_setcolor(t.b, 2);
  gfx_drawrect(t.b, 0, 0, 0.5, 1);
  EXPECT_EQ(hex(write(t.w)),
            // window: moveto (0.5, 0.25), END naming child 2
            "00000000 0000003f 0000803e "
            "13454e44 02000000 00000000 "
            // the transient child: an empty list, END naming its sibling 3
            "13454e44 00000300 00000000 "
            // the permanent child: a rectangle in colour 2 with its payload, END
            "02020000 00000000 00000000 "
            "00000000 00000000 0000003f 0000803f "
            "13454e44 00000000 00000000");
}

TEST_F(ViewStream, ATextRecordIsFollowedByItsCapacityInBytes) {
  uint16_t w = window(400, 400);
  next_save(&rec(w), gfx_op_text);
  gfx_record& r = gfx_last_record(rec(w));
  vem_block_take(r.text.bytes, 16);
  std::memcpy(r.text.bytes, "hello", 5);
  r.text.length = 5;
  r.text.capacity = 16;
  std::string bytes = write(w);
  ASSERT_EQ(bytes.size(), 12u + 16u + 12u);
  EXPECT_EQ(hex(bytes.substr(0, 12)), "0a000000 05001000 00000000");
  EXPECT_EQ(bytes.substr(12, 5), "hello");
  read(bytes, w);
  ASSERT_EQ(records(w).size(), 1u);
  EXPECT_EQ(records(w)[0]->text.capacity, 16);
  EXPECT_EQ(std::string(records(w)[0]->text.bytes, 5), "hello");
  size_t from = dev(w).log.size();
  gfx_replay(w);
  EXPECT_THAT(drawn(dev(w), from), ElementsAre("0: text hello"));
}

TEST_F(ViewStream, WriteAndReadIntoATreeOfTheSameShapeReplaysTheLiveDrawing) {
  std::mt19937 gen(104);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  tree t = make_tree();
  pointd_list l{};
  size_t from = dev(t.w).log.size();
  // All of the window's drawing first, then the child's: the order replay walks the tree.
  for (uint16_t v : {t.w, t.b}) {
    for (int i = 0; i < 120; ++i) {
      pointd p{u(gen), u(gen)}, q{u(gen), u(gen)};
      gfx_setcolor(v, static_cast<uint8_t>(i % 43));
      gfx_drawline(v, p, q);
      if (i % 5 == 0) gfx_drawarc(v, rectd{0, 0, 1, 1}, p, q);
      if (i % 7 == 0) {
        l.count = 0;
        for (int k = 0; k < 3 + i % 4; ++k) pointd_one_more(l, pointd{u(gen), u(gen)});
        gfx_polyfill(v, l);
      }
    }
  }
  pointd_free(l);
  std::vector<std::string> live = drawn(dev(t.w), from);
  std::string bytes = write(t.w);
  gfx_killview(t.w);
  tree again = make_tree();
  EXPECT_EQ(read(bytes, again.w), "");
  EXPECT_EQ(records(again.a).size(), 0u);
  size_t start = dev(again.w).log.size();
  gfx_replay(again.w);
  EXPECT_EQ(drawn(dev(again.w), start), live);
  EXPECT_EQ(write(again.w), bytes);
}

TEST_F(ViewStream, APolylineAbove65535PointsIsWrittenAsPiecesSharingJoints) {
  uint16_t w = window(400, 400);
  pointd_list l{};
  for (int i = 0; i < 70000; ++i) pointd_one_more(l, pointd{i / 70000.0, (i % 100) / 100.0});
  gfx_polyline(w, l);
  std::string bytes = write(w);
  ASSERT_EQ(bytes.size(), 12 + 65535 * 8 + 12 + 4466 * 8 + 12u);
  read(bytes, w);
  auto list = records(w);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->list.count, 65535);
  EXPECT_EQ(list[1]->list.count, 70000 - 65534);
  EXPECT_EQ(list[1]->list.data[0].x, list[0]->list.data[65534].x);
  EXPECT_EQ(list[1]->list.data[4465].x, static_cast<float>(69999 / 70000.0));
  freelist(rec(w));
  gfx_polyfill(w, l);
  IOfile f{};
  filio_open_put(&f, 512, (dir.path() + "/polygon.pgx").c_str());
  EXPECT_THAT(fatal_message([&] { gfx_writeview(&f, w); }), HasSubstr("POLYGON"));
  filio_close_put(&f);
  strings_free(f.name);
  pointd_free(l);
}

TEST_F(ViewStream, AStreamCutAtAnyByteIsUnreadableAndKeepsWhatWasRead) {
  tree t = make_tree();
  gfx_moveto(t.w, 0.5, 0.25);
  gfx_drawrect(t.b, 0, 0, 0.5, 1);
  pointd_list l{};
  for (int k = 0; k < 3; ++k) pointd_one_more(l, pointd{0.1 * k, 0.3});
  gfx_polyline(t.b, l);
  pointd_free(l);
  std::string bytes = write(t.w);
  for (size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_EQ(read(bytes.substr(0, cut), t.w), "ERROR: Unreadable Plot File\n") << "cut " << cut;
  // Cut inside the rectangle's payload: the window keeps its record, the child has none.
  read(bytes.substr(0, 12 + 12 + 12 + 12 + 8), t.w);
  EXPECT_EQ(records(t.w).size(), 1u);
  EXPECT_EQ(records(t.b).size(), 0u);
  EXPECT_EQ(read(bytes, t.w), "");
  EXPECT_EQ(records(t.b).size(), 2u);
}

TEST_F(ViewStream, PayloadSizesAndTreeShapesFromTheFileAreChecked) {
  std::string path = ::testing::TempDir() + "gfx_stream.dbg";
  ASSERT_TRUE(debug_debug_on(path.c_str()));
  tree t = make_tree();
  const std::string end(
      "\x13"
      "END"
      "\0\0\0\0\0\0\0\0",
      12);
  // A polyline of 5 points in a list of 2.
  std::string over("\x05\0\0\0\x05\0\x02\0\0\0\0\0", 12);
  EXPECT_EQ(read(over + std::string(16, '\0') + end, t.b), "ERROR: Unreadable Plot File\n");
  EXPECT_TRUE(records(t.b).empty());
  // A moveto and then no END.
  std::string move("\0\0\0\0\0\0\0\x3f\0\0\x80\x3e", 12);
  EXPECT_EQ(read(move + move, t.b), "ERROR: Unreadable Plot File\n");
  EXPECT_EQ(records(t.b).size(), 2u);
  // A record that is no END where one must be.
  EXPECT_EQ(read(std::string("\x13XYZ\0\0\0\0\0\0\0\0", 12), t.b), "ERROR: Unreadable Plot File\n");
  // More children or siblings than the views have.
  std::string child = end;
  child[4] = 2;
  EXPECT_EQ(read(child + end, t.b), "ERROR: Plot File Child Window Error\n");
  std::string sibling = end;
  sibling[6] = 3;
  EXPECT_EQ(read(sibling + end, t.b), "ERROR: Plot File Sibling Error\n");
  // Fewer: the views that follow keep empty lists.
  gfx_drawline(t.b, 0, 0, 1, 1);
  EXPECT_EQ(read(end, t.w), "");
  EXPECT_EQ(records(t.b).size(), 2u) << "a stream that names no child leaves it alone";
  debug_debug_off();
  std::string text = read_file(path);
  EXPECT_THAT(text, HasSubstr("Unreadable Plot File: opcode 5 count 5 above capacity 2\n"));
  EXPECT_THAT(text, HasSubstr("Unreadable Plot File:  0 0 0 Should be END\n"));
  EXPECT_THAT(text, HasSubstr("Unreadable Plot File:  88 89 90 Should be END\n"));
  std::remove(path.c_str());
}

TEST_F(ViewStream, AnInvalidViewWritesAndReadsNothing) {
  std::string path = ::testing::TempDir() + "gfx_badview.dbg";
  ASSERT_TRUE(debug_debug_on(path.c_str()));
  window(100, 100);
  EXPECT_EQ(write(42), "");
  EXPECT_EQ(read(std::string(12, '\0'), 42), "");
  debug_debug_off();
  EXPECT_THAT(read_file(path), HasSubstr("BAD VIEWPORT\nBAD VIEWPORT\n"));
  std::remove(path.c_str());
}
