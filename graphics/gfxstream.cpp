// gfxstream: the view stream of the plot file, the display lists of a view tree written as
// records of 12 bytes with their payloads, and read back into a tree of the same shape.
#include <cstdio>
#include <cstring>

#include "graphics/gfx.h"
#include "graphics/gfxview.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

namespace {

// Low byte first whatever the machine's own byte order: 0x1234 is stored as 34 12. get_u16 reads
// the same two positions back, so the pair must change together.
void put_u16(uint8_t* at, uint16_t v) {
  at[0] = static_cast<uint8_t>(v & 0xFF);
  at[1] = static_cast<uint8_t>(v >> 8);
}
uint16_t get_u16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

// The bits are moved into an integer by memcpy, which avoids reading a float through a pointer of
// another type, and then shifted out lowest byte first. It relies on a float of 4 bytes.
void put_f32(uint8_t* at, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(bits >> (8 * i));
}
float get_f32(const uint8_t* at) {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(at[i]) << (8 * i);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

bool is_list(uint8_t op) { return op == gfx_op_polyline || op == gfx_op_polyfill; }
bool has_box(uint8_t op) {
  return op == gfx_op_rect || op == gfx_op_fillrect || op == gfx_op_ellipse || op == gfx_op_arc;
}
// Meant for opcodes that has_box accepts, since anything that is not a rectangle gets 8 here.
int32_t box_floats(uint8_t op) { return op == gfx_op_rect || op == gfx_op_fillrect ? 4 : 8; }

// Converts through a buffer of 64 floats, so 150 floats go out as blocks of 64, 64 and 22. With n
// at 0 nothing is written.
void put_floats(IOfile* f, const float* v, int32_t n) {
  uint8_t buf[4 * 64];
  for (int32_t done = 0; done < n;) {
    int32_t k = n - done < 64 ? n - done : 64;
    for (int32_t i = 0; i < k; ++i) put_f32(buf + 4 * i, v[done + i]);
    filio_put_block(f, buf, 4 * k);
    done += k;
  }
}

void get_floats(float* v, const uint8_t* bytes, int32_t n) {
  for (int32_t i = 0; i < n; ++i) v[i] = get_f32(bytes + 4 * i);
}

}  // namespace

void gfx_encode_list(const gfx_record& rec, uint16_t count, uint16_t capacity,
                     uint8_t out[gfx_stream_record]) {
  // Clearing first gives the bytes a record does not use a fixed value. A box opcode leaves bytes
  // 4 to 11 at zero because its coordinates follow as payload.
  std::memset(out, 0, gfx_stream_record);
  out[0] = rec.op;
  out[1] = rec.color;
  out[2] = rec.back;
  out[3] = rec.second;
  if (is_list(rec.op) || rec.op == gfx_op_text) {
    put_u16(out + 4, count);
    put_u16(out + 6, capacity);
  } else if (!has_box(rec.op)) {
    put_f32(out + 4, rec.w.x);
    put_f32(out + 8, rec.w.y);
  }
}

// The casts keep 16 bits of a list's count and capacity, which is why write_record handles a
// capacity above gfx_stream_max_points before it gets here.
void gfx_encode(const gfx_record& rec, uint8_t out[gfx_stream_record]) {
  if (rec.op == gfx_op_text)
    gfx_encode_list(rec, rec.text.length, rec.text.capacity, out);
  else if (is_list(rec.op))
    gfx_encode_list(rec, static_cast<uint16_t>(rec.list.count),
                    static_cast<uint16_t>(rec.list.capacity), out);
  else
    gfx_encode_list(rec, 0, 0, out);
}

// The size follows the capacity, not the count: a polyline of 3 points with capacity 10 has 80
// bytes. A rectangle has 16 and an ellipse 32. This must agree with what write_record puts after
// the head, because the reader takes the next 12 bytes after the payload as a new record.
int32_t gfx_payload_bytes(const uint8_t in[gfx_stream_record]) {
  uint8_t op = in[0];
  if (has_box(op)) return 4 * box_floats(op);
  if (is_list(op)) return 8 * get_u16(in + 6);
  if (op == gfx_op_text) return get_u16(in + 6);
  return 0;
}

// ---- Writing -----------------------------------------------------------------------------

static void write_record(IOfile* f, const gfx_record& rec) {
  uint8_t head[gfx_stream_record];
  // The test is on capacity, so a short polyline with much spare storage also comes here. It goes
  // out as one piece whose capacity is cut to its count.
  if (is_list(rec.op) && rec.list.capacity > gfx_stream_max_points) {
    // A longer polyline goes out as pieces that share their joint points; a polygon cannot
    // be cut that way.
    if (rec.op == gfx_op_polyfill)
      vem_fatal_here("POLYGON OF MORE THAN 65535 POINTS CANNOT BE WRITTEN TO A PLOT FILE");
    for (int32_t start = 0;;) {
      int32_t n = rec.list.count - start;
      if (n > gfx_stream_max_points) n = gfx_stream_max_points;
      gfx_encode_list(rec, static_cast<uint16_t>(n), static_cast<uint16_t>(n), head);
      filio_put_block(f, head, gfx_stream_record);
      put_floats(f, &rec.list.data[start].x, 2 * n);
      if (start + n >= rec.list.count) return;
      // Stepping by one less than the piece repeats its last point as the first of the next, so no
      // segment is lost. With a limit of 5, 8 points would go out as 0 to 4 and 4 to 7.
      start += n - 1;
    }
  }
  gfx_encode(rec, head);
  filio_put_block(f, head, gfx_stream_record);
  if (has_box(rec.op)) put_floats(f, rec.box, box_floats(rec.op));
  // The full capacity is written, with the points past count, because the head promises that many.
  // The points are taken as consecutive x, y floats.
  if (is_list(rec.op)) put_floats(f, &rec.list.data[0].x, 2 * rec.list.capacity);
  if (rec.op == gfx_op_text && rec.text.capacity > 0)
    filio_put_block(f, rec.text.bytes, rec.text.capacity);
}

// Order is the view's records, its end record, the child's tree, then the sibling's; read_view
// must follow the same order. Siblings of the starting view are written too. A view that is not
// permanent still writes its end record, which keeps the reader in step with the tree.
static void write_view(IOfile* f, const VIEWREC& r) {
  if (r.permanent != 0)
    for (const gfx_block* b = r.first; b != nullptr; b = b->next)
      for (uint16_t i = 0; i < b->count; ++i) write_record(f, b->rec[i]);
  uint8_t end[gfx_stream_record] = {gfx_op_end, 'E', 'N', 'D'};
  put_u16(end + 4, r.child);
  put_u16(end + 6, r.sibling);
  filio_put_block(f, end, gfx_stream_record);
  if (const VIEWREC* c = gfx_record_of(r.child)) write_view(f, *c);
  if (const VIEWREC* s = gfx_record_of(r.sibling)) write_view(f, *s);
}

void gfx_writeview(IOfile* f, uint16_t view) {
  VEM_TRACE("gfx_writeview_0");
  const VIEWREC* r = gfx_record_of(view);
  if (r == nullptr) {
    if (FILE* d = debug_stream()) std::fprintf(d, "BAD VIEWPORT\n");
    return;
  }
  write_view(f, *r);
}

// ---- Reading -----------------------------------------------------------------------------

static bool unreadable(uint16_t view) {
  gfx_showmessage(view, "Unreadable Plot File", "ERROR");
  return false;
}

// Reads one record's payload and appends the record; false, with the report made, when the
// stream does not hold it whole.
static bool read_record(IOfile* f, VIEWREC& r, const uint8_t head[gfx_stream_record]) {
  uint8_t op = head[0];
  // For opcodes without a list or text these bytes belong to other data, so the two values are
  // used only in the list and text branches.
  uint16_t count = get_u16(head + 4), capacity = get_u16(head + 6);
  FILE* dbg = debug_stream();
  // Image records are never written to a stream and cannot be drawn from one.
  if (op == gfx_op_getimage || op == gfx_op_putimage) {
    if (dbg != nullptr) std::fprintf(dbg, "Unreadable Plot File: image record %d\n", op);
    return unreadable(r.number);
  }
  // A count above the capacity would let code that walks count items run past the storage taken
  // below.
  if ((is_list(op) || op == gfx_op_text) && count > capacity) {
    if (dbg != nullptr)
      std::fprintf(dbg, "Unreadable Plot File: opcode %d count %d above capacity %d\n", op, count,
                   capacity);
    return unreadable(r.number);
  }
  int32_t size = gfx_payload_bytes(head);
  uint8_t* payload = nullptr;
  vem_block_take(payload, size);
  if (size > 0) {
    int32_t got = filio_get_block(f, payload, size);
    if (got < size) {
      vem_block_drop(payload, size);
      if (dbg != nullptr)
        std::fprintf(dbg, "Unreadable Plot File: opcode %d payload of %d bytes, %d read\n", op,
                     size, got > 0 ? got : 0);
      return unreadable(r.number);
    }
  }
  // The record is appended only once the payload has been read whole, so a cut payload leaves no
  // half-filled record in the view.
  next_save(&r, op);
  gfx_record& rec = gfx_last_record(r);
  rec.op = op;
  rec.color = head[1];
  rec.back = head[2];
  rec.second = head[3];
  if (has_box(op)) {
    vem_block_take(rec.box, box_floats(op));
    get_floats(rec.box, payload, box_floats(op));
  } else if (is_list(op)) {
    vem_block_take(rec.list.data, capacity);
    // An empty list has no storage to fill.
    if (capacity > 0) get_floats(&rec.list.data[0].x, payload, 2 * capacity);
    rec.list.count = count;
    rec.list.capacity = capacity;
  } else if (op == gfx_op_text) {
    vem_block_take(rec.text.bytes, capacity);
    if (capacity > 0) std::memcpy(rec.text.bytes, payload, capacity);
    rec.text.length = count;
    rec.text.capacity = capacity;
  } else {
    // These are the same bytes read above as count and capacity, here holding the point itself.
    rec.w.x = get_f32(head + 4);
    rec.w.y = get_f32(head + 8);
  }
  vem_block_drop(payload, size);
  return true;
}

// False when reading stops: the report is made and the views keep what was read.
static bool read_view(IOfile* f, uint16_t view) {
  VIEWREC* r = gfx_record_of(view);
  FILE* dbg = debug_stream();
  if (r == nullptr) {
    if (dbg != nullptr) std::fprintf(dbg, "BAD VIEWPORT\n");
    return false;
  }
  // The old records go before anything is read, so a failed read does not bring them back.
  freelist(*r);
  uint8_t head[gfx_stream_record];
  for (;;) {
    int32_t got = filio_get_block(f, head, gfx_stream_record);
    if (got <= 0) {
      // A stream that ends without an end record gets a zeroed head, which fails the letter test
      // below and is reported as unreadable.
      std::memset(head, 0, sizeof head);
      break;
    }
    if (got < gfx_stream_record) {
      if (dbg != nullptr)
        std::fprintf(dbg, "Unreadable Plot File: record cut after %d of 12 bytes\n", got);
      return unreadable(view);
    }
    if (head[0] == gfx_op_end) break;
    if (!read_record(f, *r, head)) return false;
  }
  if (head[1] != 'E' || head[2] != 'N' || head[3] != 'D') {
    if (dbg != nullptr)
      std::fprintf(dbg, "Unreadable Plot File:  %d %d %d Should be END\n", head[1], head[2],
                   head[3]);
    return unreadable(view);
  }
  uint16_t child = get_u16(head + 4), sibling = get_u16(head + 6);
  // The stored numbers only tell whether a child or sibling follows. The reading goes into the
  // views already linked to this one, so the tree must exist beforehand with at least the shape of
  // the file; views the file does not mention are left alone.
  if (child != 0) {
    if (r->child == 0) {
      gfx_showmessage(view, "Plot File Child Window Error", "ERROR");
      return false;
    }
    if (!read_view(f, r->child)) return false;
  }
  if (sibling != 0) {
    if (r->sibling == 0) {
      gfx_showmessage(view, "Plot File Sibling Error", "ERROR");
      return false;
    }
    return read_view(f, r->sibling);
  }
  return true;
}

void gfx_readview(IOfile* f, uint16_t view) {
  VEM_TRACE("gfx_readview_0");
  read_view(f, view);
}
