// netcdf: the classic-format writer. The header is rebuilt from the entries in memory at
// every enddef; every definition adds the bytes its header entry takes, so the header size
// is known exactly before the data layout is fixed.
#include "plots/netcdf.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/safefile.h"
#include "runtime/vem.h"

namespace {

// An entry starts in define_mode, where definitions grow the header. A successful enddef moves it
// to data_mode, redefine takes it from there to redefine_mode, and the next enddef brings it back.
// Only the first enddef fixes the layout, so header_size must not change afterwards.
enum : uint8_t { define_mode = 1, redefine_mode = 2, data_mode = 3 };
constexpr uint32_t tag_dimension = 10;
constexpr uint32_t tag_variable = 11;
constexpr uint32_t tag_attribute = 12;
// Offsets and sizes go into the header as 32-bit words, so lay_out checks its 64-bit sums against
// this limit before header() narrows them.
constexpr uint64_t largest_offset = 0x7fffffffu;
// Bytes per value, indexed by the variable's type code; code 0 is the unset type and has no size.
constexpr uint32_t type_size[7] = {0, 1, 1, 2, 4, 4, 8};

// One attribute. The type selects which value member counts: text, s, l, f or d. Numeric
// attributes hold one or two values as count says; a text keeps count 0 and takes its length from
// the string.
struct attribute {
  uint8_t type = 0;
  std::string name;
  uint16_t count = 0;
  std::string text;
  int16_t s[2] = {0, 0};
  int32_t l[2] = {0, 0};
  float f[2] = {0, 0};
  double d[2] = {0, 0};
};

// One variable. dims holds the 1-based ids that def_dim returned; record is 1 when a dimension has
// length 0. lay_out fills vsize and begin, so both are 0 until the first enddef.
struct variable {
  uint8_t type = 0;
  uint8_t record = 0;
  uint64_t vsize = 0;
  uint64_t begin = 0;
  std::string name;
  std::vector<uint16_t> dims;
  std::vector<attribute> attributes;
};

struct entry {
  uint8_t mode = define_mode;
  // An empty header already takes 32 bytes: 4 of magic, 4 of record count and 8 for each of the
  // three lists (dimensions, globals, variables), which are two words long even when empty.
  uint64_t header_size = 32;
  uint64_t next_offset = 0;
  uint32_t numrecs = 0;
  safefile file;
  std::vector<uint8_t> buffer;
  size_t buffer_size = 0;
  int64_t flushed = 0;  // bytes already on the disk
  bool published = false;
  // Once set, append and flush do nothing more for this entry, and the first reason stays in
  // file.error.
  bool failed = false;
  int64_t complete_length = -1;  // the end of the last complete header and records
  std::string complete_header;
  std::vector<std::string> dim_names;
  std::vector<uint32_t> dim_lengths;
  std::vector<attribute> globals;
  std::vector<variable> variables;
};

// An id is the slot index plus 1, which leaves 0 free to mean failure. Closing empties the slot
// without moving the others, so the ids of open files stay valid, and the next create takes the
// first empty slot.
std::vector<std::unique_ptr<entry>> table;
// A failed create leaves no entry behind to hold its message, so the message is kept here until
// the next create clears it.
std::string create_error;

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
uint64_t pad4(uint64_t n) { return (n + 3) & ~uint64_t{3}; }

// Null for id 0, an id past the table and the id of a closed file; the callers turn that into a
// quiet no-op or a failure value.
entry* find(uint16_t id) {
  if (id == 0 || id > table.size()) return nullptr;
  return table[id - 1].get();
}

void fail(entry& e, const char* reason) {
  if (e.failed) return;
  e.failed = true;
  e.file.error = e.file.name + ": " + reason;
}

// Writes at the current file position until all n bytes are out. A short write continues with the
// rest, an interrupted one is repeated, and a write of 0 bytes counts as an I/O error, or the loop
// would never end. flushed advances with each piece, so it stays right even when a later piece
// fails.
bool write_all(entry& e, const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t done = ::write(e.file.handle, p, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      fail(e, vem_errno_text(done < 0 ? errno : EIO));
      return false;
    }
    p += done;
    n -= static_cast<size_t>(done);
    e.flushed += done;
  }
  return true;
}

bool flush(entry& e) {
  if (e.failed) return false;
  bool ok = write_all(e, e.buffer.data(), e.buffer.size());
  e.buffer.clear();
  return ok;
}

// Keeps the bytes in order through the buffer. With a buffer of 16 holding 10 bytes, 8 more would
// make 18, so the 10 are written first and the 8 are then buffered. A block larger than the whole
// buffer goes straight to the file, which is only correct because the flush before it has emptied
// the buffer.
void append(entry& e, const void* data, size_t n) {
  if (e.failed) return;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (e.buffer.size() + n > e.buffer_size && !flush(e)) return;
  if (n > e.buffer_size) {
    write_all(e, p, n);
    return;
  }
  e.buffer.insert(e.buffer.end(), p, p + n);
}

// Big-endian encoders into a byte string.
void be32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}
void be16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v));
}
void be64(std::string& out, uint64_t v) {
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}
// Copies the bit pattern instead of converting the value, so that floating-point numbers can go
// through the integer encoders.
uint32_t bits(float v) {
  uint32_t b;
  std::memcpy(&b, &v, 4);
  return b;
}
uint64_t bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, 8);
  return b;
}

// A length word, the characters, then zeros up to a multiple of 4. A name of 5 characters takes 4
// + 5 + 3 = 12 bytes. The length word holds the unpadded 5. Text attributes use the same form.
void put_name(std::string& out, const std::string& name) {
  be32(out, static_cast<uint32_t>(name.size()));
  out += name;
  out.append(pad4(name.size()) - name.size(), '\0');
}

// Must agree with put_name byte for byte, since header_size is summed from it.
uint64_t name_bytes(const char* name) { return 4 + pad4(std::strlen(name)); }

// The bytes put_attributes writes after the type word: the count and the values. A short always
// takes 8, the count and two 2-byte slots, because a single short is filled up to 4 bytes by the
// zero in s[1]. Two doubles take 4 + 16 = 20. A change here needs the same change in
// put_attributes.
uint64_t value_bytes(const attribute& a) {
  switch (a.type) {
    case netcdf_char: return 4 + pad4(a.text.size());
    case netcdf_short: return 8;
    case netcdf_long:
    case netcdf_float: return a.count == 2 ? 12 : 8;
    case netcdf_double: return a.count == 2 ? 20 : 12;
    default: return 0;
  }
}

void put_attributes(std::string& out, const std::vector<attribute>& list) {
  if (list.empty()) {
    be32(out, 0);
    be32(out, 0);
    return;
  }
  be32(out, tag_attribute);
  be32(out, static_cast<uint32_t>(list.size()));
  for (const attribute& a : list) {
    put_name(out, a.name);
    be32(out, a.type);
    switch (a.type) {
      case netcdf_char: put_name(out, a.text); break;
      case netcdf_short:
        be32(out, a.count);
        be16(out, static_cast<uint16_t>(a.s[0]));
        be16(out, static_cast<uint16_t>(a.s[1]));
        break;
      case netcdf_long:
        be32(out, a.count);
        for (int i = 0; i < a.count; ++i) be32(out, static_cast<uint32_t>(a.l[i]));
        break;
      case netcdf_float:
        be32(out, a.count);
        for (int i = 0; i < a.count; ++i) be32(out, bits(a.f[i]));
        break;
      case netcdf_double:
        be32(out, a.count);
        for (int i = 0; i < a.count; ++i) be64(out, bits(a.d[i]));
        break;
      default: vem_fatal_text("Unimplemented attribute type");
    }
  }
}

// Fixed variables first, then the record variables, each packed after the last.
bool lay_out(entry& e) {
  // Data begins right behind the header, so header_size must be final by now. With a header of 200
  // bytes, a fixed variable of ten doubles gets begin 200 and the next variable 280.
  e.next_offset = e.header_size;
  for (uint8_t pass = 0; pass < 2; ++pass) {
    for (variable& v : e.variables) {
      if (v.record != pass) continue;
      uint64_t size = type_size[v.type];
      // The length-0 dimension is left out of the product, so the vsize of a record variable is
      // the size of one record: a double over a record dimension and one of length 10 gives 80.
      for (uint16_t d : v.dims)
        if (e.dim_lengths[d - 1] != 0) size *= e.dim_lengths[d - 1];
      v.vsize = size;
      v.begin = e.next_offset;
      e.next_offset += size;
      if (v.vsize > largest_offset || v.begin > largest_offset) {
        fail(e,
             ("variable " + v.name + " lies beyond the 2 GiB offsets of the classic netCDF format")
                 .c_str());
        return false;
      }
    }
  }
  return true;
}

// Builds the whole header from the definitions, with names, counts and offsets in the order the
// format fixes. It reads vsize and begin, so lay_out must have run before.
std::string header(const entry& e) {
  std::string out;
  out.reserve(e.header_size);
  out += "CDF";
  out.push_back('\1');
  be32(out, e.numrecs);
  if (e.dim_names.empty()) {
    be32(out, 0);
    be32(out, 0);
  } else {
    be32(out, tag_dimension);
    be32(out, static_cast<uint32_t>(e.dim_names.size()));
    for (size_t i = 0; i < e.dim_names.size(); ++i) {
      put_name(out, e.dim_names[i]);
      be32(out, e.dim_lengths[i]);
    }
  }
  put_attributes(out, e.globals);
  if (e.variables.empty()) {
    be32(out, 0);
    be32(out, 0);
  } else {
    be32(out, tag_variable);
    be32(out, static_cast<uint32_t>(e.variables.size()));
    for (const variable& v : e.variables) {
      put_name(out, v.name);
      be32(out, static_cast<uint32_t>(v.dims.size()));
      // Ids count from 1 in memory and from 0 in the file.
      for (uint16_t d : v.dims) be32(out, d - 1u);
      put_attributes(out, v.attributes);
      be32(out, v.type);
      be32(out, static_cast<uint32_t>(v.vsize));
      be32(out, static_cast<uint32_t>(v.begin));
    }
  }
  // Stops when the bytes counted by the definitions differ from the bytes written here, as every
  // begin offset would then point to the wrong place.
  VEM_ASSERT(out.size() == e.header_size, "netCDF header size");
  return out;
}

// Overwrites the start of the file with pwrite, which leaves the file position where it was, so
// later flushes still continue behind the data. The bytes must be as long as the header already
// there, or they would run into the data.
bool rewrite_header(entry& e, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n =
        ::pwrite(e.file.handle, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fail(e, vem_errno_text(n < 0 ? errno : EIO));
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// The list an attribute goes to, or null for a bad id or varid.
std::vector<attribute>* attribute_list(entry& e, uint16_t varid) {
  // varid 0 stands for the file itself, so its attributes are the global ones.
  if (varid == 0) return &e.globals;
  if (varid > e.variables.size()) return nullptr;
  return &e.variables[varid - 1].attributes;
}

// Shared by all attribute definitions; fill stores the value in the member that belongs to type.
// In define_mode the attribute is appended, in redefine_mode an existing one with the same type,
// name and count gets the new value, and in data_mode nothing happens.
template <class Fill>
void add_attribute(uint16_t id, uint16_t varid, const char* name, uint8_t type, uint16_t count,
                   Fill fill) {
  entry* e = find(id);
  if (e == nullptr) return;
  std::vector<attribute>* list = attribute_list(*e, varid);
  if (list == nullptr) return;
  if (e->mode == define_mode) {
    attribute a;
    a.type = type;
    a.name = name;
    a.count = count;
    fill(a);
    // Comes after fill because value_bytes reads the length of the text. The 4 is the type word.
    e->header_size += name_bytes(name) + 4 + value_bytes(a);
    list->push_back(std::move(a));
  } else if (e->mode == redefine_mode) {
    for (attribute& a : *list)
      if (a.type == type && a.name == name && a.count == count) {
        // A text of another length would change the header size.
        attribute b = a;
        fill(b);
        if (value_bytes(b) == value_bytes(a)) a = std::move(b);
        return;
      }
  }
}

// Writes the highest byte first, whatever the byte order of the machine. The int16 value -2
// becomes 0xfffe and goes out as ff fe. Floating-point values must come through bits(), since T
// has to be an integer type.
template <class T>
void put_be(uint16_t id, T v) {
  entry* e = find(id);
  if (e == nullptr) return;
  uint8_t b[sizeof(T)];
  std::make_unsigned_t<T> u = static_cast<std::make_unsigned_t<T>>(v);
  for (size_t i = 0; i < sizeof(T); ++i)
    b[i] = static_cast<uint8_t>(u >> (8 * (sizeof(T) - 1 - i)));
  append(*e, b, sizeof(T));
}

}  // namespace

int netcdf_register() { return 0; }

uint16_t netcdf_cdf_create(const char* name, int32_t buffer_size) {
  create_error.clear();
  size_t slot = 0;
  while (slot < table.size() && table[slot] != nullptr) ++slot;
  // Slot 0xfffe gives id 0xffff, the last one a uint16_t can hold.
  if (slot >= 0xffff) {
    create_error = std::string(name) + ": too many netCDF files open";
    return 0;
  }
  // The entry joins the table only after the file has opened, so a failed open uses up no id.
  auto e = std::make_unique<entry>();
  if (!safefile_open(e->file, name)) {
    create_error = e->file.error;
    return 0;
  }
  e->buffer_size = buffer_size > 0 ? static_cast<size_t>(buffer_size) : 1;
  e->buffer.reserve(e->buffer_size);
  if (slot == table.size()) table.emplace_back();
  table[slot] = std::move(e);
  return static_cast<uint16_t>(slot + 1);
}

const std::string& netcdf_cdf_create_error() { return create_error; }

uint16_t netcdf_cdf_def_dim(uint16_t id, const char* name, uint32_t length) {
  entry* e = find(id);
  if (e == nullptr) return 0;
  e->dim_names.emplace_back(name);
  e->dim_lengths.push_back(length);
  e->header_size += name_bytes(name) + 4;
  return static_cast<uint16_t>(e->dim_names.size());
}

uint16_t netcdf_cdf_def_var(uint16_t id, const char* name, uint8_t type, const vectorn& dims) {
  entry* e = find(id);
  if (e == nullptr) return 0;
  variable v;
  v.type = type;
  v.name = name;
  for (int32_t i = 1; i <= dims.length; ++i) {
    uint16_t d = dims(i);
    VEM_ASSERT(d >= 1 && d <= e->dim_lengths.size(), "netCDF dimension id");
    v.dims.push_back(d);
    // A single dimension of length 0 makes it a record variable, so the dimensions must be defined
    // before the variables that use them.
    if (e->dim_lengths[d - 1] == 0) v.record = 1;
  }
  // Besides the name: 4 for the number of dimensions, 4 for each id, and 20 for the attribute list
  // heading (8), type, vsize and begin. Attributes added later count their own bytes.
  e->header_size += name_bytes(name) + 4 + 4 * v.dims.size() + 20;
  e->variables.push_back(std::move(v));
  return static_cast<uint16_t>(e->variables.size());
}

static uint16_t def_var_ids(uint16_t id, const char* name, uint8_t type,
                            std::initializer_list<uint16_t> ids) {
  // One scratch list serves every call; netcdf_cdf_def_var copies the ids out before it returns.
  static vectorn scratch;
  vectorn_resize(scratch, static_cast<int32_t>(ids.size()), 4);
  int32_t i = 0;
  for (uint16_t d : ids) scratch(++i) = d;
  return netcdf_cdf_def_var(id, name, type, scratch);
}

uint16_t netcdf_cdf_def_var(uint16_t id, const char* name, uint8_t type, uint16_t d1) {
  return def_var_ids(id, name, type, {d1});
}
uint16_t netcdf_cdf_def_var(uint16_t id, const char* name, uint8_t type, uint16_t d1, uint16_t d2) {
  return def_var_ids(id, name, type, {d1, d2});
}
uint16_t netcdf_cdf_def_var(uint16_t id, const char* name, uint8_t type, uint16_t d1, uint16_t d2,
                            uint16_t d3) {
  return def_var_ids(id, name, type, {d1, d2, d3});
}
uint16_t netcdf_cdf_def_var(uint16_t id, const char* name, uint8_t type, uint16_t d1, uint16_t d2,
                            uint16_t d3, uint16_t d4) {
  return def_var_ids(id, name, type, {d1, d2, d3, d4});
}

void netcdf_cdf_def_attr_text(uint16_t id, uint16_t varid, const char* name, const char* text) {
  add_attribute(id, varid, name, netcdf_char, 0, [text](attribute& a) { a.text = text; });
}
void netcdf_cdf_def_attr_short(uint16_t id, uint16_t varid, const char* name, int16_t v) {
  add_attribute(id, varid, name, netcdf_short, 1, [v](attribute& a) { a.s[0] = v; });
}
void netcdf_cdf_def_attr_long(uint16_t id, uint16_t varid, const char* name, int32_t v) {
  add_attribute(id, varid, name, netcdf_long, 1, [v](attribute& a) { a.l[0] = v; });
}
void netcdf_cdf_def_attr_long(uint16_t id, uint16_t varid, const char* name, int32_t v1,
                              int32_t v2) {
  add_attribute(id, varid, name, netcdf_long, 2, [v1, v2](attribute& a) {
    a.l[0] = v1;
    a.l[1] = v2;
  });
}
void netcdf_cdf_def_attr_single(uint16_t id, uint16_t varid, const char* name, float v) {
  add_attribute(id, varid, name, netcdf_float, 1, [v](attribute& a) { a.f[0] = v; });
}
void netcdf_cdf_def_attr_single(uint16_t id, uint16_t varid, const char* name, float v1, float v2) {
  add_attribute(id, varid, name, netcdf_float, 2, [v1, v2](attribute& a) {
    a.f[0] = v1;
    a.f[1] = v2;
  });
}
void netcdf_cdf_def_attr_double(uint16_t id, uint16_t varid, const char* name, double v) {
  add_attribute(id, varid, name, netcdf_double, 1, [v](attribute& a) { a.d[0] = v; });
}
void netcdf_cdf_def_attr_double(uint16_t id, uint16_t varid, const char* name, double v1,
                                double v2) {
  add_attribute(id, varid, name, netcdf_double, 2, [v1, v2](attribute& a) {
    a.d[0] = v1;
    a.d[1] = v2;
  });
}

// Ends a definition phase and writes the header with numrecs records. The first call lays out the
// variables and sends the header through the buffer, so no value may be put before it, or it would
// land ahead of the header. After a redefine the layout stays and the header is replaced in place.
bool netcdf_cdf_enddef(uint16_t id, uint32_t numrecs) {
  entry* e = find(id);
  if (e == nullptr || e->failed || e->mode == data_mode) return false;
  if (e->mode == define_mode && !lay_out(*e)) return false;
  e->numrecs = numrecs;
  std::string bytes = header(*e);
  if (e->mode == define_mode) {
    append(*e, bytes.data(), bytes.size());
  } else {
    // The data written so far must be on the disk before the records it counts.
    if (!flush(*e) || !rewrite_header(*e, bytes)) return false;
  }
  if (e->failed) return false;
  // Buffered bytes count too, as they follow directly on those already written. close can cut a
  // failed file back to this length and put complete_header in front of it.
  e->complete_length = e->flushed + static_cast<int64_t>(e->buffer.size());
  e->complete_header = std::move(bytes);
  e->mode = data_mode;
  return true;
}

void netcdf_cdf_redefine(uint16_t id) {
  entry* e = find(id);
  if (e != nullptr && e->mode == data_mode) e->mode = redefine_mode;
}

// The put functions append in calling order and never seek, so the caller must follow the layout:
// fixed variables in order of definition, then record by record the record variables in the same
// order.
void netcdf_cdf_put(uint16_t id, int16_t v) { put_be(id, v); }
void netcdf_cdf_put(uint16_t id, uint16_t v) { put_be(id, v); }
void netcdf_cdf_put(uint16_t id, int32_t v) { put_be(id, v); }
void netcdf_cdf_put(uint16_t id, double v) { put_be(id, bits(v)); }
void netcdf_cdf_put_single(uint16_t id, float v) { put_be(id, bits(v)); }

void netcdf_cdf_put(uint16_t id, const vectorn& v, bool as_signed) {
  for (int32_t i = 1; i <= v.length; ++i) {
    if (as_signed)
      put_be(id, static_cast<int16_t>(v(i)));
    else
      put_be(id, v(i));
  }
}
void netcdf_cdf_put(uint16_t id, const vectorl& v) {
  for (int32_t i = 1; i <= v.length; ++i) put_be(id, v(i));
}
void netcdf_cdf_put(uint16_t id, const vectors& v) {
  for (int32_t i = 1; i <= v.length; ++i) put_be(id, bits(v(i)));
}
void netcdf_cdf_put(uint16_t id, const vectord& v) {
  for (int32_t i = 1; i <= v.length; ++i) put_be(id, bits(v(i)));
}

// Hands the buffered bytes to the system with write. The record count in the header changes only
// through redefine and enddef.
void netcdf_cdf_sync(uint16_t id) {
  entry* e = find(id);
  if (e != nullptr) flush(*e);
}

bool netcdf_cdf_publish(uint16_t id) {
  entry* e = find(id);
  if (e == nullptr || e->failed) return false;
  if (e->published) return true;
  if (!flush(*e)) return false;
  if (!safefile_publish(e->file)) {
    e->failed = true;  // the file keeps the name and the reason
    return false;
  }
  e->published = true;
  return true;
}

// Ask before closing: close destroys the entry, and an unknown id gives an empty string just as an
// entry without failure does.
std::string netcdf_cdf_error(uint16_t id) {
  entry* e = find(id);
  return e != nullptr && e->failed ? e->file.error : std::string();
}

// Publishes a file that has not been published yet, so a caller need not do it first. The result
// of flush shows up in failed. Returns true only when writing, publishing and the close itself all
// succeeded; the id is given up either way.
bool netcdf_cdf_close(uint16_t id) {
  entry* e = find(id);
  if (e == nullptr) return false;
  flush(*e);
  bool ok = !e->failed;
  if (ok && !e->published) ok = netcdf_cdf_publish(id);
  // A length of -1 means that no enddef has succeeded, so there is no complete state to go back
  // to.
  if (!ok && e->published && e->complete_length >= 0) {
    // Back to the last header that counted only complete records.
    if (::ftruncate(e->file.handle, static_cast<off_t>(e->complete_length)) == 0) {
      bool failed = e->failed;
      e->failed = false;
      rewrite_header(*e, e->complete_header);
      e->failed = failed;
    }
  }
  if (ok && ::close(e->file.handle) != 0)
    ok = false;
  else if (!ok)
    ::close(e->file.handle);
  e->file.handle = -1;
  safefile_abandon(e->file);  // removes the temporary file of one never published
  table[id - 1].reset();
  return ok;
}
