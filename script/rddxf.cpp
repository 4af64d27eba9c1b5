// rddxf: the drawing is read whole and cut into lines (LF, CR LF or CR); items are pairs
// of lines, a group code and its value. Segments and texts are gathered by layer, joined,
// attached and written out as a script.
#include "script/rddxf.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/debug.h"
#include "runtime/outfile.h"
#include "runtime/vem.h"

namespace {

// Shared by every import: fail_at and message report through the error hook, or to stderr when
// none is set, and an existing script is replaced only if the ask hook agrees.
rddxf_hooks hooks{};

constexpr double pi = 3.14159265358979323846;

struct point3 {
  double x, y, z;
};

// A text of the drawing. Value marks a text that begins with VALUE, NATURAL or LOAD, point one
// that begins with POINT; with neither it is plain script text. Only value and point texts are
// attached to a segment, whose number counts from 1.
struct text_rec {
  point3 at;
  double height;
  std::string text;
  int layer;
  int segment;  // attached to, 0 none
  bool value;
  bool point;
  bool written;
};

// One line or arc. prev and next are segment numbers counted from 1, 0 for none, and make the
// chains that linkup builds. closing marks the segment whose end met the start of its own chain;
// angle is 0 for a line and positive for a counter-clockwise arc.
struct segment_rec {
  point3 start, end, centre;
  double angle;  // of an arc, degrees, signed
  int layer;
  int prev, next;
  bool arc;
  bool closing;
  bool written;
};

// Compares whole strings without regard to case, so "Layer" equals "LAYER" but "LAYERS" does not.
bool same_text(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// Eight significant digits. The test for 0 turns a negative zero into a plain one, which would
// otherwise print as "-0".
std::string number(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.8g", v == 0 ? 0.0 : v);
  return buf;
}

// ---- One import ---------------------------------------------------------------------------

class importer {
 public:
  importer(std::string file, std::string text) : file_(std::move(file)) { cut_lines(text); }

  int errors() const { return errors_; }

  // Sections other than TABLES and ENTITIES need no reader: their items fall through this loop
  // until the next SECTION. The first error ends the reading, and what was gathered before it
  // stays.
  void read() {
    while (errors_ == 0 && next_item()) {
      if (code_ != 0) continue;
      if (same_text(value_, "EOF")) break;
      if (!same_text(value_, "SECTION")) continue;
      if (!next_item()) break;
      if (code_ != 2) {
        fail("Illegal Group", "a section name (group 2) after SECTION");
        break;
      }
      if (same_text(value_, "TABLES"))
        read_tables();
      else if (same_text(value_, "ENTITIES"))
        read_entities();
    }
    if (FILE* f = debug_stream())
      for (size_t i = 0; i < texts_.size(); ++i)
        std::fprintf(f, "%d| L%d BC%d PBC%d <%s>\n", static_cast<int>(i + 1), texts_[i].layer,
                     texts_[i].value ? 1 : 0, texts_[i].point ? 1 : 0, texts_[i].text.c_str());
  }

  void linkup();
  void assign_bcs();
  void write(FILE* out);

 private:
  // ---- Items ----
  void cut_lines(const std::string& text) {
    // A line end at the very end of the text adds no empty line: "0\r\nEOF\r\n" gives just "0" and
    // "EOF".
    size_t i = 0;
    while (i < text.size()) {
      size_t j = i;
      while (j < text.size() && text[j] != '\n' && text[j] != '\r') ++j;
      lines_.push_back(text.substr(i, j - i));
      // CR LF counts as one line end; taken as two it would put an empty line between code and
      // value and shift every pair after it.
      if (j < text.size() && text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n') ++j;
      i = j + 1;
    }
  }

  // The next item; false at the end of the file (a code without its value line too).
  bool next_item() {
    // An item given back is still in code_, value_, real_ and integer_, so nothing is read again.
    // There is room for one item only, the last one read.
    if (pushed_) {
      pushed_ = false;
      return true;
    }
    if (errors_ != 0 || line_ + 1 >= lines_.size()) return false;
    // line_ is an index from 0, the line in messages counts from 1; the value stands one line
    // further on.
    item_line_ = line_ + 1;
    const std::string code_text = trimmed(lines_[line_]);
    const std::string value_text = lines_[line_ + 1];
    line_ += 2;
    char* stop = nullptr;
    errno = 0;
    const long code = std::strtol(code_text.c_str(), &stop, 10);
    if (code_text.empty() || *stop != '\0' || errno != 0 || code < 0 || code > 9999) {
      fail_at(item_line_, "Illegal Group", ("a group code, found \"" + code_text + "\"").c_str());
      return false;
    }
    code_ = static_cast<int>(code);
    value_ = value_text;
    // For a numeric group real_ is set and value_ keeps the raw line. For the others value_ is
    // trimmed, while real_ and integer_ keep what an earlier item left, so callers must look at
    // the code first.
    if (real_code(code_) || int_code(code_)) {
      const std::string t = trimmed(value_text);
      errno = 0;
      real_ = std::strtod(t.c_str(), &stop);
      if (t.empty() || *stop != '\0' || errno == ERANGE || !std::isfinite(real_)) {
        fail_at(item_line_ + 1, "Illegal Group",
                ("a number for group " + std::to_string(code_) + ", found \"" + t + "\"").c_str());
        return false;
      }
      // The fraction is cut off, and a value outside 16 bits gives 0: 1.9 becomes 1 and 70000
      // becomes 0. The range test also keeps a huge double from being converted to int, which
      // would be undefined.
      integer_ = real_ >= -32768 && real_ <= 32767 ? static_cast<int>(real_) : 0;
    } else {
      value_ = trimmed(value_text);
    }
    return true;
  }
  // Lets a reader look one item ahead: read_point for an optional z, the entity readers for the
  // start of the next entity.
  void push_back() { pushed_ = true; }

  static bool real_code(int c) {
    return (c >= 10 && c <= 59) || (c >= 140 && c <= 149) || (c >= 210 && c <= 239) ||
           (c >= 1010 && c <= 1059);
  }
  static bool int_code(int c) {
    return (c >= 60 && c <= 79) || (c >= 90 && c <= 99) || (c >= 170 && c <= 179) ||
           (c >= 1060 && c <= 1079);
  }

  void fail(const char* message, const char* expected) { fail_at(item_line_, message, expected); }
  // Counting the error is what stops the import's reading, since next_item reads nothing new once
  // errors_ is not 0.
  void fail_at(size_t line, const char* message, const char* expected) {
    ++errors_;
    std::string text = std::string(message) + ": expected " + expected + ", at line " +
                       std::to_string(line) + ", column 1 of " + file_;
    if (hooks.error != nullptr)
      hooks.error(text.c_str(), "ERROR");
    else
      std::fprintf(stderr, "ERROR: %s\n", text.c_str());
  }

  // ---- Layers and extents ----
  int layer_of(const std::string& name) {
    // Layer "0" is number 0 and has no entry in layers_; the others are numbered from 1 in the
    // order first met, so the name of layer n is layers_[n - 1]. Names are compared with case. The
    // numbers also set the order of the regions in the script.
    if (name == "0") return 0;
    for (size_t i = 0; i < layers_.size(); ++i)
      if (layers_[i] == name) return static_cast<int>(i + 1);
    layers_.push_back(name);
    return static_cast<int>(layers_.size());
  }

  // The joining tolerance is a millionth of the larger side of the extents: a drawing 200 wide and
  // 50 high gives 0.0002. It grows as points come in, so it is final only after the whole drawing
  // is read.
  void extend(const point3& p) {
    lo_x_ = std::min(lo_x_, p.x);
    hi_x_ = std::max(hi_x_, p.x);
    lo_y_ = std::min(lo_y_, p.y);
    hi_y_ = std::max(hi_y_, p.y);
    size_ = std::max({size_, hi_x_ - lo_x_, hi_y_ - lo_y_});
    tolerance_ = 1e-6 * size_;
  }

  // The point whose x item was just read: y must follow, z may. A point of the drawing
  // widens its extents.
  bool read_point(point3& p, bool of_drawing = true) {
    // The code of x decides the codes of the others: after 10 come 20 for y and 30 for z. A
    // following item that is not z belongs to the caller and is given back; z then stays 0.
    const int x_code = code_;
    p = point3{real_, 0, 0};
    if (!next_item()) return false;
    if (code_ != x_code + 10) {
      fail("Invalid Y-coord code",
           ("group " + std::to_string(x_code + 10) + " after group " + std::to_string(x_code))
               .c_str());
      return false;
    }
    p.y = real_;
    if (next_item()) {
      if (code_ == x_code + 20)
        p.z = real_;
      else
        push_back();
    }
    if (of_drawing) extend(p);
    return true;
  }

  // ---- Tables ----
  void read_tables() {
    // layer_table holds from the head of the LAYER table to ENDTAB, layer_entry from the start of
    // an entry until its name is taken. Names found here are numbered in table order, ahead of
    // layers that only entities mention.
    bool layer_table = false, layer_entry = false;
    while (next_item()) {
      if (code_ == 0) {
        if (same_text(value_, "ENDSEC")) return;
        layer_entry = false;
        if (same_text(value_, "TABLE")) {
          if (!next_item()) return;
          layer_table = code_ == 2 && same_text(value_, "LAYER");
        } else if (same_text(value_, "ENDTAB")) {
          layer_table = false;
        } else if (layer_table && same_text(value_, "LAYER")) {
          layer_entry = true;
        }
      } else if (code_ == 2 && layer_entry && value_ != "0") {
        layer_of(value_);
        layer_entry = false;
      }
    }
  }

  // ---- Entities ----
  void read_entities() {
    // Each entity reader stops by giving back the next group 0 item, so this loop sees the
    // following entity or ENDSEC as its next item. Entities of other kinds are passed over item by
    // item.
    while (errors_ == 0 && next_item()) {
      if (code_ != 0) continue;
      if (same_text(value_, "ENDSEC")) return;
      if (same_text(value_, "LINE"))
        read_line();
      else if (same_text(value_, "ARC") || same_text(value_, "CIRCLE"))
        read_arc();
      else if (same_text(value_, "POLYLINE"))
        read_polyline();
      else if (same_text(value_, "LWPOLYLINE"))
        read_lwpolyline();
      else if (same_text(value_, "ELLIPSE"))
        read_ellipse();
      else if (same_text(value_, "TEXT"))
        read_text(false);
      else if (same_text(value_, "MTEXT"))
        read_text(true);
    }
  }

  // The next item of the entity being read; false (the item given back) at the next
  // entity or at the end.
  bool entity_item() {
    // Giving back the group 0 item matters: a reader that swallowed it would lose the entity that
    // starts there.
    if (errors_ != 0 || !next_item()) return false;
    if (code_ == 0) {
      push_back();
      return false;
    }
    return true;
  }

  void add_line(const point3& a, const point3& b, int layer) {
    segments_.push_back(segment_rec{a, b, point3{}, 0, layer, 0, 0, false, false, false});
  }
  // The ends of an arc can be computed points that read_point never saw, so they widen the extents
  // here. Bulges of the arc beyond its ends are not counted.
  void add_arc(const point3& a, const point3& b, const point3& c, double angle, int layer) {
    segments_.push_back(segment_rec{a, b, c, angle, layer, 0, 0, true, false, false});
    extend(a);
    extend(b);
  }

  void read_line() {
    point3 a{}, b{};
    int layer = 0;
    while (entity_item()) {
      if (code_ == 10) {
        if (!read_point(a)) return;
        continue;
      }
      if (code_ == 11) {
        if (!read_point(b)) return;
        continue;
      }
      if (code_ == 8) layer = layer_of(value_);
    }
    add_line(a, b, layer);
  }

  void read_arc() {
    point3 c{};
    // A CIRCLE has no angle items and keeps these defaults, a full turn whose end falls on its
    // start; linkup can then close it as a ring of one segment.
    double r = 0, a0 = 0, a1 = 360;
    int layer = 0;
    while (entity_item()) {
      if (code_ == 10) {
        if (!read_point(c)) return;
        continue;
      }
      if (code_ == 40) r = real_;
      if (code_ == 50) a0 = real_;
      if (code_ == 51) a1 = real_;
      if (code_ == 8) layer = layer_of(value_);
    }
    auto at = [&](double deg) {
      return point3{c.x + r * std::cos(deg * pi / 180), c.y + r * std::sin(deg * pi / 180), c.z};
    };
    // The arc runs counter-clockwise, so one that passes through zero needs a turn added: from 350
    // to 10 degrees gives -340, then 20.
    double angle = a1 - a0;
    if (angle < 0) angle += 360;
    add_arc(at(a0), at(a1), c, angle, layer);
  }

  // The segment from a to b; a bulge other than 0 makes it an arc of 4 atan(bulge).
  void add_bulged(const point3& a, const point3& b, double bulge, int layer) {
    if (bulge == 0) {
      add_line(a, b, layer);
      return;
    }
    // From (0,0) to (2,0) with bulge tan(22.5 degrees), about 0.4142, theta is 90 degrees, d is 1
    // and the centre (1,1). The negative bulge gives d = -1, the centre (1,-1) and an angle of
    // -90.
    const double theta = 4 * std::atan(bulge);
    const double dx = b.x - a.x, dy = b.y - a.y, chord = std::hypot(dx, dy);
    // Vertices that coincide have no chord direction, and the centre below would divide by zero.
    if (!(chord > 0)) {
      add_line(a, b, layer);
      return;
    }
    // The centre lies on the chord's perpendicular, to the left for a counter-clockwise arc.
    const double d = 0.5 * chord / std::tan(0.5 * theta);
    const point3 c{0.5 * (a.x + b.x) - d * dy / chord, 0.5 * (a.y + b.y) + d * dx / chord, a.z};
    add_arc(a, b, c, theta * 180 / pi, layer);
  }

  struct vertex {
    point3 at;
    double bulge;
  };
  // A vertex's bulge belongs to the segment that leaves it. The last vertex's bulge therefore
  // counts only when the polyline is closed, for the segment back to the first.
  void add_polyline(const std::vector<vertex>& v, bool closed, int layer) {
    for (size_t i = 0; i + 1 < v.size(); ++i) add_bulged(v[i].at, v[i + 1].at, v[i].bulge, layer);
    if (closed && v.size() > 1) add_bulged(v.back().at, v.front().at, v.back().bulge, layer);
  }

  void read_polyline() {
    int layer = 0, flags = 0;
    // The header ends at the first group 0 item, which is given back and read again by the loop
    // below, normally as the first VERTEX.
    while (entity_item()) {
      if (code_ == 8) layer = layer_of(value_);
      if (code_ == 70) flags = integer_;
    }
    std::vector<vertex> v;
    while (errors_ == 0 && next_item()) {
      if (code_ == 0 && same_text(value_, "VERTEX")) {
        vertex p{{0, 0, 0}, 0};
        while (entity_item()) {
          if (code_ == 10) {
            if (!read_point(p.at)) return;
            continue;
          }
          if (code_ == 42) p.bulge = real_;
        }
        v.push_back(p);
        continue;
      }
      // SEQEND belongs to the polyline and is used up; any other entity ends the polyline too but
      // must still reach read_entities.
      if (code_ == 0 && !same_text(value_, "SEQEND")) push_back();
      break;
    }
    add_polyline(v, (flags & 1) != 0, layer);
  }

  void read_lwpolyline() {
    int layer = 0, flags = 0;
    std::vector<vertex> v;
    // All vertices are items of this one entity: each group 10 starts a new vertex, and a group 42
    // after it sets the bulge of the latest one.
    while (entity_item()) {
      if (code_ == 8) layer = layer_of(value_);
      if (code_ == 70) flags = integer_;
      if (code_ == 10) {
        vertex p{{0, 0, 0}, 0};
        if (!read_point(p.at)) return;
        v.push_back(p);
        continue;
      }
      if (code_ == 42 && !v.empty()) v.back().bulge = real_;
    }
    add_polyline(v, (flags & 1) != 0, layer);
  }

  // Circular arcs through three points of the ellipse each, at least four per quarter turn.
  void read_ellipse() {
    point3 c{}, major{};
    double ratio = 1, t0 = 0, t1 = 2 * pi;
    int layer = 0;
    while (entity_item()) {
      if (code_ == 10) {
        if (!read_point(c)) return;
        continue;
      }
      // The major axis end is relative to the centre: it is no point of the drawing.
      if (code_ == 11) {
        if (!read_point(major, false)) return;
        continue;
      }
      if (code_ == 40) ratio = real_;
      if (code_ == 41) t0 = real_;
      if (code_ == 42) t1 = real_;
      if (code_ == 8) layer = layer_of(value_);
    }
    // The parameters are angles: the ellipse runs counter-clockwise from t0 to t1, once at
    // most (a longer run would draw it over itself, and huge ones never end).
    double run = t1 - t0;
    // An end before the start means the run passes through the zero parameter: from 270 to 90
    // degrees gives -180, then 180. Equal parameters give a full turn.
    if (!(run > 0)) run = std::fmod(run, 2 * pi) + 2 * pi;
    // Written as a negation so that it also catches a run that is not a number, which fmod gives
    // when the difference of two huge parameters overflows.
    if (!(run <= 2 * pi)) run = 2 * pi;
    t0 = std::fmod(t0, 2 * pi);
    t1 = t0 + run;
    // The second axis is the major axis turned a quarter turn counter-clockwise and scaled by
    // ratio.
    auto at = [&](double t) {
      return point3{c.x + major.x * std::cos(t) - ratio * major.y * std::sin(t),
                    c.y + major.y * std::cos(t) + ratio * major.x * std::sin(t), c.z};
    };
    // A full turn gets 16 arcs and a quarter turn 4. The small amount taken off keeps a rounding
    // error from turning 16 into 17.
    const int n = std::max(1, static_cast<int>(std::ceil((t1 - t0) / (2 * pi) * 16 - 1e-9)));
    const double step = (t1 - t0) / n;
    for (int i = 0; i < n; ++i) {
      const point3 p = at(t0 + i * step), q = at(t0 + (i + 0.5) * step),
                   r = at(t0 + (i + 1) * step);
      // The circle through p, q and r.
      const double bx = q.x - p.x, by = q.y - p.y, cx = r.x - p.x, cy = r.y - p.y;
      const double det = 2 * (bx * cy - by * cx);
      // Three points in a line, as in an ellipse with ratio 0, have no circle through them; a
      // straight segment takes the place of the arc.
      if (!(std::fabs(det) > 1e-300)) {
        add_line(p, r, layer);
        continue;
      }
      const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
      // The centre is worked out relative to p and then moved back. The sign of det tells the turn
      // from p through q to r: positive is counter-clockwise.
      const point3 m{p.x + (cy * b2 - by * c2) / det, p.y + (bx * c2 - cx * b2) / det, c.z};
      // The difference of two atan2 results can be off by a turn: counter-clockwise from 170 to
      // -170 degrees it is -340, which the loops below bring to 20. The sign must agree with the
      // turn, or the arc would go round the other way.
      double sweep = std::atan2(r.y - m.y, r.x - m.x) - std::atan2(p.y - m.y, p.x - m.x);
      if (det > 0) {
        while (sweep <= 0) sweep += 2 * pi;
      } else {
        while (sweep >= 0) sweep -= 2 * pi;
      }
      add_arc(p, r, m, sweep * 180 / pi, layer);
    }
  }

  void add_text(const point3& at, double height, const std::string& text, int layer) {
    text_rec t{at, height, text, layer, 0, false, false, false};
    // Only the leading letters are compared, so "VALUE(u)=0" counts as VALUE and "POINTS" is not
    // POINT.
    size_t w = 0;
    while (w < text.size() && std::isalpha(static_cast<unsigned char>(text[w]))) ++w;
    const std::string word = text.substr(0, w);
    t.value = same_text(word, "VALUE") || same_text(word, "NATURAL") || same_text(word, "LOAD");
    t.point = same_text(word, "POINT");
    // Texts are kept from the top of the drawing to the bottom, the order in which they are
    // written as script. A text goes after those of equal height on the page, which keeps the
    // paragraphs of one MTEXT, all at the same point, in their order.
    size_t k = 0;
    while (k < texts_.size() && texts_[k].at.y >= at.y) ++k;
    texts_.insert(texts_.begin() + static_cast<std::ptrdiff_t>(k), t);
  }

  void read_text(bool paragraphs) {
    point3 at{};
    double height = 0;
    std::string text;
    int layer = 0;
    while (entity_item()) {
      if (code_ == 10) {
        if (!read_point(at)) return;
        continue;
      }
      if (code_ == 40) height = real_;
      // The content of an MTEXT can be spread over several groups; the pieces are joined in the
      // order read, before the paragraphs are cut, so that a paragraph may run across them.
      if (code_ == 1 || (paragraphs && code_ == 3)) text += value_;
      if (code_ == 8) layer = layer_of(value_);
    }
    if (!paragraphs) {
      add_text(at, height, text, layer);
      return;
    }
    // Each paragraph becomes a text of its own: "VALUE(u)=0\PPOINT LOAD" gives a value text and a
    // point text, which are then attached separately. All of them share the position and height of
    // the whole.
    size_t from = 0;
    for (;;) {
      const size_t cut = text.find("\\P", from);
      add_text(at, height, text.substr(from, cut == std::string::npos ? cut : cut - from), layer);
      if (cut == std::string::npos) break;
      from = cut + 2;
    }
  }

  // ---- Writing ----
  double how_far(const segment_rec& p, const point3& t) const;
  void write_chain(FILE* out, int first);
  bool write_region(FILE* out, int layer, int number);

  std::string file_;
  std::vector<std::string> lines_;
  size_t line_ = 0;
  size_t item_line_ = 0;
  bool pushed_ = false;
  int code_ = 0;
  std::string value_;
  double real_ = 0;
  int integer_ = 0;
  int errors_ = 0;
  // The limits start the wrong way round, so the first point sets all four and the size is still 0
  // after it.
  double lo_x_ = 1e37, hi_x_ = -1e37, lo_y_ = 1e37, hi_y_ = -1e37, size_ = 0, tolerance_ = 0;
  std::vector<std::string> layers_;
  std::vector<text_rec> texts_;
  std::vector<segment_rec> segments_;  // segment n is segments_[n - 1]
};

double distance(const point3& a, const point3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The segments' start and end points by cells of twice the joining tolerance: a point
// within the tolerance of another lies in its cell or in one of the eight around it. An
// entry stays when its segment moves on (a turned segment is entered again at its new
// ends); every candidate is checked against the segment as it now is.
class end_index {
 public:
  // The tolerance must be above 0, since key divides by the cell size; linkup returns before
  // making an index when it is not.
  explicit end_index(double tolerance) : cell_(2 * tolerance) {}
  void add(const point3& p, int segment) { cells_[key(p)].push_back(segment); }
  // The lowest-numbered segment among those entered near p that take(segment) accepts; 0
  // when none does.
  template <class Take>
  int lowest(const point3& p, Take take) const {
    // With a tolerance of 0.5 the cells are 1 wide: points at 0.9 and 1.2 lie in cells 0 and 1,
    // and the search of the neighbours finds the one from the other. Taking the lowest number
    // makes the result independent of the order within the cells.
    const std::pair<int64_t, int64_t> k = key(p);
    int found = 0;
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy) {
        const auto it = cells_.find({k.first + dx, k.second + dy});
        if (it == cells_.end()) continue;
        for (int j : it->second)
          if ((found == 0 || j < found) && take(j)) found = j;
      }
    return found;
  }

 private:
  struct hash {
    size_t operator()(const std::pair<int64_t, int64_t>& k) const {
      const uint64_t x = static_cast<uint64_t>(k.first), y = static_cast<uint64_t>(k.second);
      return std::hash<uint64_t>()(x * 1000003u + y);
    }
  };
  // Far-off coordinates share the outermost cells, which only makes their searches longer.
  static int64_t part(double v) {
    // The limit also leaves room below the largest int64_t for the step of one cell that lowest
    // adds.
    return static_cast<int64_t>(std::clamp(std::floor(v), -4e18, 4e18));
  }
  std::pair<int64_t, int64_t> key(const point3& p) const {
    return {part(p.x / cell_), part(p.y / cell_)};
  }
  double cell_;
  std::unordered_map<std::pair<int64_t, int64_t>, std::vector<int>, hash> cells_;
};

// Joins segments of one layer into chains and rings through prev and next. Each pass starts from a
// segment without a follower and extends its chain at the tail until nothing meets it or the chain
// closes. It runs after all reading, when the tolerance is final.
void importer::linkup() {
  auto P = [&](int n) -> segment_rec& { return segments_[static_cast<size_t>(n - 1)]; };
  const int count = static_cast<int>(segments_.size());
  // Nothing lies within no tolerance: a drawing without extent joins nothing.
  if (!(tolerance_ > 0)) return;
  end_index starts(tolerance_), ends(tolerance_);
  for (int j = 1; j <= count; ++j) {
    starts.add(P(j).start, j);
    ends.add(P(j).end, j);
  }
  for (int i = 1; i <= count; ++i) {
    if (P(i).next != 0) continue;
    int head = i;
    // An earlier pass may have put segment i at the end of a chain, so its first segment is looked
    // up to recognise a ring when it closes. The guards bound every walk by the number of
    // segments.
    for (int guard = 0; P(head).prev != 0 && guard < count; ++guard) head = P(head).prev;
    int tail = i;
    for (int guard = 0; guard < count; ++guard) {
      const segment_rec& t = P(tail);
      // The first segment in the drawing's order whose start meets this end.
      int found = starts.lowest(t.end, [&](int j) {
        return P(j).layer == t.layer && P(j).prev == 0 && distance(P(j).start, t.end) < tolerance_;
      });
      // A segment met end to end is turned round; only a segment on its own can be, so that
      // no chain already made is cut.
      if (found == 0) {
        found = ends.lowest(t.end, [&](int j) {
          const segment_rec& c = P(j);
          // The tail's own end lies at distance 0 from itself, so the tail must be left out.
          return j != tail && c.layer == t.layer && c.prev == 0 && c.next == 0 &&
                 distance(c.end, t.end) < tolerance_;
        });
        if (found != 0) {
          segment_rec& c = P(found);
          // A line from (2,0) to (1,0) that meets a tail ending at (1,0) now runs from (1,0) to
          // (2,0). An arc keeps its centre, and its angle changes sign with the direction.
          std::swap(c.start, c.end);
          c.angle = -c.angle;
          starts.add(c.start, found);
          ends.add(c.end, found);
        }
      }
      if (found == 0) break;
      P(tail).next = found;
      P(found).prev = tail;
      // The end has met the start of the chain's first segment: the ring is complete, and going on
      // would only run round it.
      if (found == head) {
        P(tail).closing = true;
        break;
      }
      // Go on from the end of the chain the segment leads.
      tail = found;
      for (int g = 0; P(tail).next != 0 && g < count; ++g) tail = P(tail).next;
      // A follower still there after count steps means the walk is in a ring, which has no end to
      // extend.
      if (P(tail).next != 0) break;
    }
  }
}

double importer::how_far(const segment_rec& p, const point3& t) const {
  if (!p.arc) {
    const double dx = p.end.x - p.start.x, dy = p.end.y - p.start.y, len2 = dx * dx + dy * dy;
    // s is the nearest point's position along the line, held to the segment: from (0,0) to (10,0)
    // the point (12,0) gives 1.2, held to 1, and the distance 2. A segment without length measures
    // from its start.
    double s = len2 > 0 ? ((t.x - p.start.x) * dx + (t.y - p.start.y) * dy) / len2 : 0;
    s = std::clamp(s, 0.0, 1.0);
    return std::hypot(t.x - p.start.x - s * dx, t.y - p.start.y - s * dy);
  }
  const double r = distance(p.start, p.centre);
  const double a0 = std::atan2(p.start.y - p.centre.y, p.start.x - p.centre.x);
  // The angle from the arc's start to the point, measured in the arc's own direction. For a sweep
  // of -90 degrees a point 45 degrees clockwise of the start gives 45, which is within the sweep,
  // so the radial distance counts; beyond the sweep the nearer end does.
  double at = std::atan2(t.y - p.centre.y, t.x - p.centre.x) - a0;
  const double sweep = p.angle * pi / 180;
  if (sweep < 0) at = -at;
  while (at < 0) at += 2 * pi;
  while (at >= 2 * pi) at -= 2 * pi;
  if (at <= std::fabs(sweep)) return std::fabs(distance(t, p.centre) - r);
  return std::min(distance(t, p.start), distance(t, p.end));
}

void importer::assign_bcs() {
  auto open = [](const text_rec& t) { return (t.value || t.point) && t.segment == 0; };
  // The reach grows by one text height per pass: a text 0.5 high looks within 0.5, then 1, up to
  // 50. Only segments of its own layer count, and when several are in reach in the same pass the
  // last one in the drawing's order takes the text.
  for (int f = 1; f <= 100; ++f) {
    bool any = false;
    for (text_rec& t : texts_) {
      if (!open(t)) continue;
      for (size_t j = 0; j < segments_.size(); ++j)
        if (segments_[j].layer == t.layer && how_far(segments_[j], t.at) < f * t.height)
          t.segment = static_cast<int>(j + 1);
      any = any || open(t);
    }
    if (!any) break;
  }
  // Texts still open stay at segment 0; as write_chain goes by segment number, they do not appear
  // in the script.
  int left = 0;
  for (const text_rec& t : texts_) left += open(t) ? 1 : 0;
  if (left > 0)
    if (FILE* d = debug_stream()) std::fprintf(d, " %d UNASSIGNED BOUNDARY CONDITIONS!\n", left);
}

void importer::write_chain(FILE* out, int start) {
  auto P = [&](int n) -> segment_rec& { return segments_[static_cast<size_t>(n - 1)]; };
  // A ring is written from the segment itself, a chain from its first segment.
  int first = start;
  // Walks back to the segment without a predecessor. In a ring the walk comes round to start,
  // which then stays the first.
  for (int g = 0; g < static_cast<int>(segments_.size()); ++g) {
    const int before = P(first).prev;
    if (before == 0) break;
    if (before == start) {
      first = start;
      break;
    }
    first = before;
  }
  std::fprintf(out, "    start(%s,%s)\n", number(P(first).start.x).c_str(),
               number(P(first).start.y).c_str());
  // The written mark ends a ring after one round and keeps write_region from starting the same
  // chain again.
  for (int q = first; q != 0 && !P(q).written; q = P(q).next) {
    segment_rec& p = P(q);
    for (text_rec& t : texts_)
      if (t.segment == q && t.value) std::fprintf(out, "    %s\n", t.text.c_str());
    // A point text belongs to the nearer end of its segment: one nearer the start is written
    // before the segment, the rest after it. The written mark keeps the second loop from repeating
    // it.
    for (text_rec& t : texts_)
      if (t.segment == q && t.point && !t.written &&
          distance(t.at, p.start) < distance(t.at, p.end)) {
        std::fprintf(out, "    %s\n", t.text.c_str());
        t.written = true;
      }
    if (!p.arc) {
      // The closing line names no point, as its end meets the start of the ring only to within the
      // tolerance.
      if (p.closing)
        std::fprintf(out, "    line to finish\n");
      else
        std::fprintf(out, "    line to (%s,%s)\n", number(p.end.x).c_str(),
                     number(p.end.y).c_str());
    } else if (p.angle != 0) {
      std::fprintf(out, "    arc(center=%s,%s) angle=%s\n", number(p.centre.x).c_str(),
                   number(p.centre.y).c_str(), number(p.angle).c_str());
    } else {
      // An arc of angle 0, as from equal start and end angles, is given by its end point instead.
      std::fprintf(out, "    arc(center=%s,%s) to (%s,%s)\n", number(p.centre.x).c_str(),
                   number(p.centre.y).c_str(), number(p.end.x).c_str(), number(p.end.y).c_str());
    }
    for (text_rec& t : texts_)
      if (t.segment == q && t.point && !t.written) {
        std::fprintf(out, "    %s\n", t.text.c_str());
        t.written = true;
      }
    p.written = true;
  }
}

// A region of the layer's segments and texts; false, writing nothing, when it has none.
bool importer::write_region(FILE* out, int layer, int number_of) {
  bool segments = false, texts = false;
  for (const segment_rec& p : segments_) segments = segments || p.layer == layer;
  for (const text_rec& t : texts_) texts = texts || (t.layer == layer && !t.value && !t.point);
  // Plain texts of layer 0 do not make a region: write puts them outside the regions, while those
  // of other layers go inside their own.
  if (!segments && !(texts && layer != 0)) return false;
  if (layer == 0)
    std::fprintf(out, "  REGION %d\n", number_of);
  else
    std::fprintf(out, "  REGION %d '%s'\n", number_of,
                 layers_[static_cast<size_t>(layer - 1)].c_str());
  if (layer != 0)
    for (const text_rec& t : texts_)
      if (t.layer == layer && !t.value && !t.point) std::fprintf(out, "    %s\n", t.text.c_str());
  // linkup joins only within a layer, so a chain begun here stays in this region; segments it has
  // already written are skipped.
  for (size_t j = 0; j < segments_.size(); ++j)
    if (segments_[j].layer == layer && !segments_[j].written)
      write_chain(out, static_cast<int>(j + 1));
  return true;
}

void importer::write(FILE* out) {
  auto free_text = [](const text_rec& t) { return t.layer == 0 && !t.value && !t.point; };
  // Plain texts of layer 0 go ahead of BOUNDARIES until one that reads just TIME, MONITORS, PLOTS
  // or HISTORIES; that one and those after it follow the regions. As texts run from top to bottom,
  // their place on the drawing decides. Without such a text stop stays at the end and nothing
  // follows.
  size_t stop = texts_.size();
  for (size_t i = 0; i < texts_.size() && stop == texts_.size(); ++i) {
    if (!free_text(texts_[i])) continue;
    const std::string w = trimmed(texts_[i].text);
    if (same_text(w, "TIME") || same_text(w, "MONITORS") || same_text(w, "PLOTS") ||
        same_text(w, "HISTORIES"))
      stop = i;
    else
      std::fprintf(out, "%s\n", texts_[i].text.c_str());
  }
  std::fprintf(out, "BOUNDARIES\n");
  int region = 0;
  // A layer that writes nothing uses up no number, so the regions are numbered without gaps.
  for (int layer = 0; layer <= static_cast<int>(layers_.size()); ++layer)
    if (write_region(out, layer, region + 1)) ++region;
  for (size_t i = stop; i < texts_.size(); ++i)
    if (free_text(texts_[i])) std::fprintf(out, "%s\n", texts_[i].text.c_str());
}

// The drawing of the base name: base.dxf with the extension in any case.
std::string drawing_of(const std::string& base) {
  struct stat info;
  // The two usual spellings are tried directly; the directory is searched only for mixed ones such
  // as ".Dxf". The name itself must match in case.
  for (const char* ext : {".DXF", ".dxf"})
    if (::stat((base + ext).c_str(), &info) == 0 && S_ISREG(info.st_mode)) return base + ext;
  const size_t slash = base.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : base.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? base : base.substr(slash + 1);
  std::string found;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() == name.size() + 4 && n.compare(0, name.size(), name) == 0 &&
          same_text(n.substr(name.size()), ".DXF")) {
        found = (slash == std::string::npos ? "" : dir) + n;
        break;
      }
    }
    ::closedir(d);
  }
  return found;
}

bool read_whole(const std::string& path, std::string& text) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  char buf[32768];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  std::fclose(f);
  return true;
}

// For failures that have no place in the drawing; those found while reading go through fail_at,
// which adds the line.
void message(const std::string& text) {
  if (hooks.error != nullptr)
    hooks.error(text.c_str(), "ERROR");
  else
    std::fprintf(stderr, "ERROR: %s\n", text.c_str());
}

// Closes the output however the import ends.
struct output_file {
  FILE* f = nullptr;
  ~output_file() {
    if (f != nullptr) std::fclose(f);
  }
};

}  // namespace

void rddxf_set_hooks(const rddxf_hooks& h) { hooks = h; }
const rddxf_hooks& rddxf_get_hooks() { return hooks; }

// Imports base.dxf into base.pde. Returns 0 on success, otherwise the number of errors; a missing
// drawing, an output that is refused or cannot be opened, or a replacement not agreed to counts as
// 1.
int rddxf_scan_dxf(const char* base) {
  VEM_TRACE("rddxf_scan_dxf_0");
  const std::string drawing = drawing_of(base);
  std::string text;
  if (drawing.empty() || !read_whole(drawing, text)) {
    message(std::string("Can't open file ") + base + ".DXF");
    return 1;
  }
  const std::string script = std::string(base) + ".pde";
  // Nothing but a regular file is replaced, and what cannot be is not asked about.
  if (const char* refusal = outfile_refusal(script.c_str())) {
    message("Can't Open PDE Output File " + script + ": " + refusal);
    return 1;
  }
  struct stat info;
  if (::stat(script.c_str(), &info) == 0) {
    const std::string question = script + " exists. Replace it?";
    // Without a hook to ask, an existing script is left as it is and the import ends.
    if (hooks.ask == nullptr || !hooks.ask(question.c_str(), "DXF Import")) {
      message(script + " exists: the drawing was not imported");
      return 1;
    }
  }
  importer in(drawing, text);
  // The order is fixed: linkup needs the tolerance of the whole drawing, and write needs the
  // chains and the texts attached to them.
  in.read();
  in.linkup();
  in.assign_bcs();
  output_file out;
  const char* reason = nullptr;
  // Opened only now, after the drawing is read and every question answered, so that an import
  // given up earlier leaves an existing script untouched.
  out.f = outfile_fopen(script.c_str(), reason);
  if (out.f == nullptr) {
    message("Can't Open PDE Output File " + script + ": " + reason);
    return 1;
  }
  in.write(out.f);
  // After a reading error the script has still been written from what was read up to there; the
  // count tells the caller that it is not the whole drawing.
  return in.errors();
}

int rddxf_register() {
  VEM_TRACE("rddxf");
  return 0;
}
