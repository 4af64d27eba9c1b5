// strings: the counted text record, its editing, comparison, paths, hashing and numbers.
// Every text block is counted in vem_xmem by its capacity.
#include "base/strings.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

// Sizes up to this keep the capacity (a multiple of 8 above the size) inside 32 bits.
static constexpr int32_t max_size = INT32_MAX - 16;

// The result leaves at least one byte beyond n for the NUL: 7 gives 8, while 8 gives 16. A
// negative n counts as 0 and gives 8, so no capacity computed here is 0, the value that marks a
// record owning no text.
int32_t strings_capacity_for(int32_t n) {
  if (n < 0) n = 0;
  if (n > max_size) vem_memory_overflow();
  return (n + 8) / 8 * 8;
}

// The sum is formed in 64 bits, because one and a half times a large n does not fit in 32, and is
// then cut to max_size. For example 100 grows to 116 and 65528 to 98292.
int32_t strings_line_growth(int32_t n) {
  if (n < 0) n = 0;
  if (n > max_size - 16) vem_memory_overflow();
  int64_t grown = n < 65528 ? n + 16 : n + static_cast<int64_t>(n) / 2;
  return static_cast<int32_t>(grown < max_size ? grown : max_size);
}

// Makes room for a text of size n, keeping the current text; the length is unchanged.
static void reserve(strings& s, int32_t n) {
  // The test is strict because capacity must exceed the length by the NUL; a capacity of 8 serves
  // n up to 7. A block that is large enough stays where it is, so pointers into it survive the
  // call.
  if (s.capacity > n) return;
  int32_t cap = strings_capacity_for(n);
  char* block;
  vem_alloc(block, static_cast<size_t>(cap));
  if (s.capacity != 0 && s.text != nullptr) {
    // Copies the terminator too, which requires the length to be below the old capacity. The old
    // block can be freed only after this copy.
    std::memcpy(block, s.text, static_cast<size_t>(s.length) + 1);
    vem_free(s.text);
  }
  // Only the difference is added, since the old capacity was counted when that block was
  // allocated.
  vem_xmem += cap - s.capacity;
  s.text = block;
  s.capacity = cap;
}

// ---- Allocation and copying ------------------------------------------------------------

void strings_new(strings& s, int32_t length, int32_t size) {
  VEM_TRACE("strings_new_0");
  // Ownership is judged by capacity alone; the text pointer is not consulted.
  if (s.capacity != 0) vem_fatal_here("NEW STRING ALREADY ALLOCATED");
  if (length < 0) length = 0;
  // A length beyond the size would leave the terminator outside the block.
  int32_t cap = strings_capacity_for(size > length ? size : length);
  vem_alloc(s.text, static_cast<size_t>(cap));
  vem_xmem += cap;
  s.capacity = cap;
  s.length = length;
}

// Grows the block when needed but does not shrink it: a smaller size leaves capacity as it was.
// Length 5 with size 20 on an empty record gives a block of 24. Bytes between the old and the new
// length are not filled in here, so a caller that lengthens a text must write them.
void strings_resize(strings& s, int32_t length, int32_t size) {
  VEM_TRACE("strings_resize_0");
  if (length < 0) length = 0;
  if (size < length) size = length;
  if (size >= s.capacity) {
    // A length set past the block (by hand) keeps only what the block holds.
    if (s.length >= s.capacity) s.length = s.capacity > 0 ? s.capacity - 1 : 0;
    reserve(s, size);
  }
  s.length = length;
  s.text[length] = '\0';
}

void strings_set_length(strings& s, int32_t n) {
  VEM_TRACE("strings_set_length_0");
  if (n < 0) n = 0;
  // A record without a block has capacity 0, so even n = 0 goes through strings_resize and comes
  // back with a block. Otherwise the length is changed in place and the capacity kept.
  if (n >= s.capacity) {
    strings_resize(s, n, n);
    return;
  }
  s.length = n;
  s.text[n] = '\0';
}

// Leaves the record all zero, so a second call subtracts 0 and frees nothing. The counter must be
// adjusted before capacity is cleared, as capacity is the only record of the block's size.
void strings_free(strings& s) {
  VEM_TRACE("strings_free_0");
  vem_xmem -= s.capacity;
  if (s.capacity != 0) vem_free(s.text);
  s.text = nullptr;
  s.length = 0;
  s.capacity = 0;
}

// dest becomes the n bytes at src; src may lie inside dest's own block.
static void assign(strings& dest, const char* src, int32_t n) {
  // A source inside dest's block is shorter than its capacity, so it never moves here.
  if (dest.capacity <= n) reserve(dest, n);
  // An overlapping span, such as a substring written back to its own record, needs memmove rather
  // than memcpy. The test on n matters because callers pass a null src for an empty span.
  if (n > 0) std::memmove(dest.text, src, static_cast<size_t>(n));
  // A block exists even for n = 0, because a capacity of 0 made the test above call reserve.
  dest.text[n] = '\0';
  dest.length = n;
}

void strings_copyto(strings& dest, const strings& source) {
  VEM_TRACE("strings_copyto_0");
  int32_t n = source.text != nullptr ? source.length : 0;
  assign(dest, source.text, n);
}

void strings_copyto(strings& dest, const char* text) {
  VEM_TRACE("strings_copyto_1");
  if (text == nullptr) text = "";
  assign(dest, text, strings_length(text));
}

// Clips a 1-based span to the source. With length 5, start 4 and count 10 give 2; start 7 gives 0.
// A start below 1 becomes 1 without shortening count, so start -2 with count 3 gives the first
// three characters.
static int32_t span_count(const strings& source, int32_t start, int32_t count) {
  if (start < 1) start = 1;
  int32_t left = source.length - start + 1;
  int32_t n = count < left ? count : left;
  return n > 0 ? n : 0;
}

void strings_copy(strings& dest, const strings& source, int32_t start, int32_t count) {
  VEM_TRACE("strings_copy_0");
  int32_t n = span_count(source, start, count);
  // The offset repeats span_count's rule for a start below 1, so the pointer and the count
  // describe the same span. The pointer is formed only when n is positive, as source.text may be
  // null.
  assign(dest, n > 0 ? source.text + (start < 1 ? 0 : start - 1) : nullptr, n);
}

void strings_moveto(strings& dest, strings& source) {
  VEM_TRACE("strings_moveto_0");
  // Without this test, moving a record onto itself would free its text and leave it empty.
  if (&dest == &source) return;
  strings_free(dest);
  // The block changes owner without being copied, so vem_xmem needs no change. Source must then be
  // zeroed, or two records would own and later free the same block.
  dest = source;
  source = strings{};
}

// Appends n bytes; src may lie inside dest's own block.
static void append_bytes(strings& dest, const char* src, int32_t n) {
  if (n <= 0) {
    if (dest.capacity == 0) reserve(dest, 0);
    return;
  }
  // Written as a subtraction so that the check itself cannot overflow 32 bits.
  if (dest.length > max_size - n) vem_memory_overflow();
  int32_t total = dest.length + n;
  if (dest.capacity <= total) {
    const char* old = dest.text;
    // reserve frees the old block, so a src inside it is remembered as an offset and turned back
    // into a pointer in the new block.
    bool inside = old != nullptr && src >= old && src < old + dest.capacity;
    std::ptrdiff_t at = inside ? src - old : 0;
    reserve(dest, total);
    if (inside) src = dest.text + at;
  }
  std::memmove(dest.text + dest.length, src, static_cast<size_t>(n));
  dest.length = total;
  dest.text[total] = '\0';
}

void strings_addto(strings& dest, const strings& source) {
  VEM_TRACE("strings_addto_0");
  if (&dest == &source) {
    // The source's block moves with the destination's.
    int32_t n = dest.length;
    reserve(dest, dest.length + n);
    // dest.text is read again after reserve, which may have replaced the block. n was taken before
    // the append, so "ab" becomes "abab".
    append_bytes(dest, dest.text, n);
    return;
  }
  append_bytes(dest, source.text, source.text != nullptr ? source.length : 0);
}

void strings_addto(strings& dest, const char* text) {
  VEM_TRACE("strings_addto_1");
  if (text == nullptr) text = "";
  append_bytes(dest, text, strings_length(text));
}

// The address passed is that of the local parameter, so it can't lie in the record's block.
// Capacity rises to the next multiple of 8, so building a long text this way reallocates at about
// every eighth character.
void strings_append(strings& s, char c) { append_bytes(s, &c, 1); }

int32_t strings_length(const strings& s) { return s.length; }

int32_t strings_length(const char* text) {
  if (text == nullptr) return 0;
  size_t n = std::strlen(text);
  // Checked while still in size_t, before narrowing to 32 bits could change the value.
  if (n > static_cast<size_t>(max_size)) vem_memory_overflow();
  return static_cast<int32_t>(n);
}

// ---- Comparison ------------------------------------------------------------------------

static inline int fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// Same-length body of the record comparisons: stops early at a NUL.
static int compare_bytes(const char* a, const char* b, int32_t n, bool nocase) {
  for (int32_t i = 0; i < n; ++i) {
    int ca = static_cast<unsigned char>(a[i]);
    int cb = static_cast<unsigned char>(b[i]);
    if (nocase) {
      ca = fold(static_cast<unsigned char>(ca));
      cb = fold(static_cast<unsigned char>(cb));
    }
    // The bytes were widened as unsigned, so those above 127 sort after ASCII even where char is
    // signed.
    if (ca != cb) return ca - cb;
    if (ca == 0) break;
  }
  return 0;
}

// Needs no lengths: the shorter text meets its NUL first and so compares smaller. "ab" against
// "abc" gives 0 - 99 = -99. Neither pointer runs past its NUL, because the loop returns as soon as
// one text ends.
static int compare_texts(const char* a, const char* b, bool nocase) {
  if (a == nullptr) a = "";
  if (b == nullptr) b = "";
  for (;; ++a, ++b) {
    int ca = static_cast<unsigned char>(*a);
    int cb = static_cast<unsigned char>(*b);
    if (nocase) {
      ca = fold(static_cast<unsigned char>(ca));
      cb = fold(static_cast<unsigned char>(cb));
    }
    if (ca != cb) return ca - cb;
    if (ca == 0) return 0;
  }
}

int strings_compare(const strings& a, const strings& b) {
  VEM_TRACE("strings_compare_0");
  if (a.length < b.length) return -1;
  if (a.length > b.length) return 1;
  // Two empty records are equal before their texts are touched, which may be null.
  if (a.length == 0) return 0;
  return compare_bytes(a.text, b.text, a.length, false);
}

int strings_compare(const char* a, const char* b) {
  VEM_TRACE("strings_compare_1");
  return compare_texts(a, b, false);
}

// Folding goes to lower case, which also settles the order against the characters between 'Z' and
// 'a': 'Z' counts as 122 and sorts after '_' (95), whereas strings_compare puts it before.
int strings_compare_case(const strings& a, const strings& b) {
  VEM_TRACE("strings_compare_case_0");
  if (a.length < b.length) return -1;
  if (a.length > b.length) return 1;
  if (a.length == 0) return 0;
  return compare_bytes(a.text, b.text, a.length, true);
}

int strings_compare_case(const char* a, const char* b) {
  VEM_TRACE("strings_compare_case_1");
  return compare_texts(a, b, true);
}

// ---- Editing ---------------------------------------------------------------------------

void strings_delete(strings& s, int32_t start, int32_t count) {
  VEM_TRACE("strings_delete_0");
  // A start outside the text does nothing, unlike strings_copy, which raises a start below 1 to 1.
  if (start < 1 || start > s.length) return;
  int32_t n = span_count(s, start, count);
  if (n == 0) return;
  char* at = s.text + start - 1;
  // Moves the tail together with its NUL. Deleting 3 from position 2 of "abcdef" moves the three
  // bytes "ef" and NUL, leaving "aef"; the block keeps its capacity.
  std::memmove(at, at + n, static_cast<size_t>(s.length - (start - 1) - n) + 1);
  s.length -= n;
}

void strings_insert(strings& s, const strings& source, int32_t position) {
  VEM_TRACE("strings_insert_0");
  int32_t n = source.text != nullptr ? source.length : 0;
  if (n == 0) return;
  // Inserting a record into itself goes through a copy, since reserve may free the block being
  // read and the shift below would overwrite it. The scope object frees the copy on return.
  if (&s == &source) {
    strings copy{};
    strings_scope hold_copy(copy);
    strings_copyto(copy, source);
    strings_insert(s, copy, position);
    return;
  }
  if (position < 1) position = 1;
  if (position > s.length + 1) position = s.length + 1;
  if (s.length > max_size - n) vem_memory_overflow();
  reserve(s, s.length + n);
  char* at = s.text + position - 1;
  // Opens a gap of n bytes by shifting the tail and its NUL, so no terminator is written
  // afterwards. Inserting "XY" at position 2 of "abc" shifts "bc" by two and gives "aXYbc".
  std::memmove(at + n, at, static_cast<size_t>(s.length - position + 1) + 1);
  std::memcpy(at, source.text, static_cast<size_t>(n));
  s.length += n;
}

// Follows the same span rules as strings_copy. dest may be the source record, because assign
// handles the overlap.
void strings_substring(strings& dest, const strings& source, int32_t start, int32_t count) {
  VEM_TRACE("strings_substring_0");
  int32_t n = span_count(source, start, count);
  assign(dest, n > 0 ? source.text + (start < 1 ? 0 : start - 1) : nullptr, n);
}

int32_t strings_substring(strings& dest, const strings& source, int32_t start,
                          const strings& stop) {
  VEM_TRACE("strings_substring_1");
  if (start < 1) start = 1;
  int32_t n = 0;
  if (start <= source.length) {
    const char* from = source.text + start - 1;
    int32_t left = source.length - start + 1;
    const char* stops = stop.text;
    // stop is a set of single characters, not a sequence. An empty set lets the span run to the
    // end of the source, and testing for it first keeps memchr from being given a null pointer.
    int32_t nstop = stop.text != nullptr ? stop.length : 0;
    while (n < left &&
           (nstop == 0 || std::memchr(stops, from[n], static_cast<size_t>(nstop)) == nullptr))
      ++n;
  }
  // dest is written only after the scan, so it may be the same record as source or stop. For
  // "key=val" and a stop of "=;" it becomes "key" and the result is 3.
  assign(dest, n > 0 ? source.text + start - 1 : nullptr, n);
  return n;
}

int32_t strings_pos(const strings& pattern, const strings& text) {
  VEM_TRACE("strings_pos_0");
  int32_t m = pattern.length;
  if (m == 0) return 1;
  // Tries each start at which the whole pattern still fits, so a text shorter than the pattern is
  // not read at all. "lo" in "hello" matches at i = 3 and returns 4.
  for (int32_t i = 0; i + m <= text.length; ++i)
    if (std::memcmp(text.text + i, pattern.text, static_cast<size_t>(m)) == 0) return i + 1;
  return 0;
}

// Changes only the ASCII letters a to z, whatever the locale; bytes above 127 stay as they are.
static void upper(char* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] >= 'a' && p[i] <= 'z') p[i] = static_cast<char>(p[i] - ('a' - 'A'));
}

static void lower(char* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] >= 'A' && p[i] <= 'Z') p[i] = static_cast<char>(p[i] + ('a' - 'A'));
}

// Converts the whole counted length, past any NUL inside the text; the overload for plain texts
// stops at the first NUL.
void strings_upstring(strings& s) {
  VEM_TRACE("strings_upstring_0");
  if (s.text != nullptr) upper(s.text, static_cast<size_t>(s.length));
}

void strings_upstring(char* text) {
  VEM_TRACE("strings_upstring_1");
  if (text != nullptr) upper(text, std::strlen(text));
}

void strings_lostring(strings& s) {
  VEM_TRACE("strings_lostring_0");
  if (s.text != nullptr) lower(s.text, static_cast<size_t>(s.length));
}

void strings_lostring(char* text) {
  VEM_TRACE("strings_lostring_1");
  if (text != nullptr) lower(text, std::strlen(text));
}

char strings_upchar(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

int32_t strings_copyline(strings& dest, const char* text, int32_t start) {
  VEM_TRACE("strings_copyline_0");
  // Empties dest but keeps its block for reuse from line to line. It puts a NUL at the front of
  // that block, so text must not lie inside dest.
  strings_set_length(dest, 0);
  if (text == nullptr) return start;
  if (start < 1) start = 1;
  // text carries no length here, so start must not lie beyond its terminating NUL.
  const char* p = text + start - 1;
  while (*p != '\0' && *p != '\r' && *p != '\n') {
    // Keeps room for the next character and the NUL. From a block of 8, the eighth character asks
    // for strings_line_growth(8) = 24 and gets 32.
    if (dest.capacity <= dest.length + 1) reserve(dest, strings_line_growth(dest.length + 1));
    dest.text[dest.length++] = *p++;
  }
  dest.text[dest.length] = '\0';
  while (*p == '\r' || *p == '\n') ++p;
  // For "ab\r\n\ncd" from 1, dest is "ab" and the result is 6, the position of 'c'. At the
  // terminating NUL the call yields an empty line and the same position again, so a reading loop
  // must test for that NUL itself.
  return static_cast<int32_t>(p - text) + 1;
}

void strings_get_env(strings& dest, const char* name, const char* fallback) {
  VEM_TRACE("strings_get_env_0");
  // The fallback goes in first, so dest holds it when name is null or the variable is unset or
  // empty. A null fallback gives an empty text.
  strings_copyto(dest, fallback);
  const char* value = name != nullptr ? std::getenv(name) : nullptr;
  if (value != nullptr && *value != '\0') strings_copyto(dest, value);
}

void strings_stripname(const strings& path, strings& directory, strings& name, strings& extension,
                       char separator) {
  VEM_TRACE("strings_stripname_0");
  // Worked on a copy: the outputs may be the path record itself.
  std::string p(strings_text(path), static_cast<size_t>(path.text != nullptr ? path.length : 0));
  while (!p.empty() && p.back() == ' ') p.pop_back();
  size_t sep = p.rfind(separator);
  size_t base = sep == std::string::npos ? 0 : sep + 1;
  size_t dot = p.rfind('.');
  // A dot before base belongs to a directory and is ignored: "/a.b/file" has the name "file" and
  // no extension. Only the last dot splits, so "x.tar.gz" gives "x.tar" and ".gz", and "/a/.rc"
  // gives an empty name and ".rc".
  size_t ext = dot != std::string::npos && dot >= base ? dot : p.size();
  std::string d = p.substr(0, base), n = p.substr(base, ext - base), e = p.substr(ext);
  strings_copyto(directory, d.c_str());
  strings_copyto(name, n.c_str());
  strings_copyto(extension, e.c_str());
}

static uint16_t hash_bytes(const char* p, size_t n) {
  uint32_t h = 0;
  // Each step shifts earlier bytes one bit up, so a byte is gone after 32 more: texts that differ
  // only before their last 32 bytes hash alike. "ab" gives 97, then 194 ^ 98 = 160.
  for (size_t i = 0; i < n; ++i) h = (h << 1) ^ static_cast<unsigned char>(p[i]);
  // Folds the upper half in, so bits that were shifted past the low 16 still count.
  return static_cast<uint16_t>(h ^ (h >> 16));
}

uint16_t strings_hashfn(const strings& s) {
  VEM_TRACE("strings_hashfn_0");
  return s.text != nullptr ? hash_bytes(s.text, static_cast<size_t>(s.length)) : 0;
}

uint16_t strings_hashfn(const char* text) {
  VEM_TRACE("strings_hashfn_1");
  return text != nullptr ? hash_bytes(text, std::strlen(text)) : 0;
}

// ---- Numbers to texts ------------------------------------------------------------------

// Columns of an exponent part "e+5", "e-12", "e+123" for an exponent of that magnitude.
static int exponent_width(int e) {
  int a = e < 0 ? -e : e;
  return a <= 9 ? 3 : a <= 99 ? 4 : a <= 999 ? 5 : 6;
}

static double power10(int r) {
  double p = 1.0;
  for (int i = 0; i < r; ++i) p *= 10.0;
  for (int i = 0; i > r; --i) p /= 10.0;
  return p;
}

// Writes "NaN", "Inf" or "-Inf" right-aligned into the field of the finite texts.
static void format_special(char* out, int& len, double value, int field) {
  const char* word = std::isnan(value) ? "NaN" : value < 0 ? "-Inf" : "Inf";
  int n = static_cast<int>(std::strlen(word));
  // Widens a narrow field so that at least one blank precedes the word.
  if (field < n + 1) field = n + 1;
  std::memset(out, ' ', static_cast<size_t>(field));
  std::memcpy(out + field - n, word, static_cast<size_t>(n));
  len = field;
}

// The formatter proper into out (at least 48 bytes); len gets the text's length.
static void format_real(char* out, int& len, double value, int digits, bool trim, bool wide) {
  if (digits < 1 || digits > 18) digits = 18;
  if (!std::isfinite(value)) {
    format_special(out, len, value, digits + 1);
    return;
  }
  std::memset(out, ' ', 48);
  out[0] = value < 0 ? '-' : ' ';
  double m = std::fabs(value);
  int e = 0;
  // Scales m into 1 to 10 and counts the steps in e, so that value is m times ten to the power e,
  // apart from its sign. 12345678 becomes 1.2345678 with e = 7.
  if (m >= 1.0) {
    while (m >= 10.0 && e < 308) {
      m *= 0.1;
      ++e;
    }
  } else if (m != 0.0) {
    while (m < 1.0 && e > -308) {
      m *= 10.0;
      --e;
    }
  }
  int w = exponent_width(e);
  // Fixed notation needs e + 1 digits and the point to fit. With 8 digits, 1234567 (e = 6) is
  // fixed and 12345678 (e = 7) takes an exponent. On the small side the narrow form keeps 0.00123
  // (e = -3) fixed, while the wide form stops at e = -2.
  bool fixed = e + 2 <= digits && e < 9 && e >= (wide ? -2 : -w);
  int field = digits + 1 + (!fixed && wide ? w : 0);  // sign column included
  // Zero has no leading digit to scale, so it is laid out directly. With 8 digits the field is 9
  // and "0.00" starts at column 5; trim drops only the last 0 and keeps the blanks in front.
  if (m == 0.0) {
    // Zero: "0.00" at the right end of the field.
    int at = field - 4 > 1 ? field - 4 : 1;
    std::memcpy(out + at, "0.00", 4);
    len = at + 4;
    if (trim) --len;
    return;
  }
  // r is the number of significant digits that will show: the columns less the point, less the
  // leading zeros of a small fixed number or the exponent of the narrow form. Adding 5 / 10^r to m
  // is then half a unit of the last shown digit. For 12345678 in 8 digits r is 4, so m becomes
  // 1.2350678 and prints as 1.235e+7.
  int r = fixed ? (e >= 0 ? digits - 1 : digits + e - 1) : (wide ? digits - 1 : digits - w - 1);
  // A field too narrow for any digit after the point rounds at the last digit it shows,
  // never further left (so 12345 in 4 columns is 1e+4, not 6e+4).
  if (fixed && r < 0) r = 0;
  if (!fixed && r < 1) r = 1;
  m += 5.0 / power10(r);
  // Rounding can carry into a new digit, as when 9.9999999 in 8 digits becomes 10.00000. The
  // choice of fixed notation stands, but e must be corrected before the exponent text and the
  // count of digits before the point are taken from it.
  if (m >= 10.0) {
    m /= 10.0;
    ++e;
  }
  char expo[12] = "";
  int elen = 0;
  if (!fixed) elen = std::snprintf(expo, sizeof expo, "e%c%d", e < 0 ? '-' : '+', e < 0 ? -e : e);
  // Columns 1 .. last hold the digits and the point; the exponent takes the rest.
  int last = field - 1 - elen;
  if (last < 1) last = 1;  // the exponent never takes the only digit
  int count = 1;           // digits before the point
  if (fixed && e > 0) count = e + 1;
  // Undoes the scaling for a small fixed number, so the loop below produces its leading zeros
  // itself: 1.23 with e = -2 goes back to 0.0123.
  if (fixed && e < 0)
    for (int i = 0; i < -e; ++i) m /= 10.0;
  int pointat = -1;
  for (int col = 1; col <= last; ++col) {
    // Takes the integer part as the digit and scales up the remainder. The two clamps keep every
    // column a single decimal digit even if the floating-point products drift.
    int d = static_cast<int>(m);
    if (d < 0) d = 0;
    if (d > 9) d = 9;
    out[col] = static_cast<char>('0' + d);
    m = (m - d) * 10.0;
    // The point goes after the last integer digit, but only if a column remains. 9999999.9 in 8
    // digits rounds to 10000000 and fills the field without one.
    if (--count == 0 && col < last) {
      out[++col] = '.';
      pointat = col;
    }
  }
  int end = last + 1;  // one past the digits
  // Trimming stops one digit after the point, so 2 prints as 2.0 and 2.5 as 2.5. The exponent is
  // then copied straight behind the remaining digits, so a trimmed text is shorter than its field.
  if (trim && pointat > 0)
    while (end - 1 > pointat + 1 && out[end - 1] == '0') --end;
  if (end < 1) end = 1;
  std::memcpy(out + end, expo, static_cast<size_t>(elen));
  len = end + elen;
}

void strings_formatreal(strings& dest, double value, int digits, bool trim, bool wide) {
  VEM_TRACE("strings_formatreal_0");
  char buf[64];
  int len = 0;
  format_real(buf, len, value, digits, trim, wide);
  // format_real writes no NUL; assign takes the length and adds it.
  assign(dest, buf, len);
}

void strings_fmt(strings& dest, double value) {
  VEM_TRACE("strings_fmt_0");
  strings_formatreal(dest, value, 8, false, false);
}

void strings_pak(strings& dest, double value) {
  VEM_TRACE("strings_pak_0");
  strings_formatreal(dest, value, 8, true, false);
}

void strings_itos(strings& dest, int32_t value) {
  VEM_TRACE("strings_itos_0");
  char buf[28];
  int n = std::snprintf(buf, sizeof buf, "%d", value);
  assign(dest, buf, n);
}

// Room for an integer text in a field of width columns (a negative width left-justifies).
static size_t field_room(int width) {
  // Widened before negating, because the negative of the smallest int does not fit in an int. The
  // extra 28 bytes hold a number that is wider than its field.
  long long w = width < 0 ? -static_cast<long long>(width) : width;
  return static_cast<size_t>(w) + 28;
}

void strings_itos(strings& dest, int32_t value, int width) {
  VEM_TRACE("strings_itos_1");
  std::string buf(field_room(width), '\0');
  // The width is a minimum: 12345 in 3 columns keeps all five digits, and n is the length actually
  // written.
  int n = std::snprintf(buf.data(), buf.size(), "%*d", width, value);
  assign(dest, buf.data(), n);
}

void strings_itoh(strings& dest, int32_t value) {
  VEM_TRACE("strings_itoh_0");
  char buf[28];
  // The cast prints negative values as their 32-bit pattern, so -1 gives ffffffff.
  int n = std::snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(value));
  assign(dest, buf, n);
}

void strings_itoh(strings& dest, int32_t value, int width) {
  VEM_TRACE("strings_itoh_1");
  std::string buf(field_room(width), '\0');
  // Using width as the precision too is what pads with zeros: 255 in 4 gives 00ff. A negative
  // precision counts as omitted, so a negative width gives the plain digits followed by blanks.
  int n =
      std::snprintf(buf.data(), buf.size(), "%*.*x", width, width, static_cast<unsigned>(value));
  assign(dest, buf.data(), n);
}

int32_t strings_packnum(int base, const strings& s) {
  VEM_TRACE("packnum_0");
  if (s.text == nullptr || s.length == 0) return 0;
  int32_t i = 0;
  // The sign counts only as the very first character, and blanks are not skipped, so " 12" gives
  // 0.
  bool negative = s.text[0] == '-';
  if (negative) i = 1;
  uint32_t value = 0;
  for (; i < s.length; ++i) {
    char c = s.text[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      break;
    // A digit not below the base ends the number like any other character: "129" in base 8 reads
    // 12 and gives 10.
    if (d >= base) break;
    // 32-bit wrap, as the value is kept in 32 bits.
    value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
  }
  // Negated while unsigned, so that "-2147483648" does not overflow a signed value.
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

int32_t strings_intval(const strings& s) {
  VEM_TRACE("strings_intval_0");
  return strings_packnum(10, s);
}

// Takes no prefix: "0x1F" stops at the x and gives 0. Eight digits fill all 32 bits, so "FFFFFFFF"
// gives -1.
int32_t strings_hexval(const strings& s) {
  VEM_TRACE("strings_hexval_0");
  return strings_packnum(16, s);
}

double strings_fltval(const strings& s) {
  VEM_TRACE("strings_fltval_0");
  if (s.text == nullptr) return 0.0;
  // Beyond this exponent every result is 0 or infinite already.
  constexpr int32_t exponent_cap = 100000;
  double value = 0.0, scale = 1.0;
  bool negative = false, point = false, inexp = false, expneg = false;
  int32_t expo = 0;
  int32_t i = 0;
  // Only a '-' in the first place makes the number negative; after a leading blank it is skipped
  // like other characters, so " -5" gives 5.
  if (s.length > 0 && s.text[0] == '-') {
    negative = true;
    i = 1;
  }
  for (; i < s.length; ++i) {
    char c = s.text[i];
    if (inexp) {
      if (c >= '0' && c <= '9') {
        expo = expo * 10 + (c - '0');
        // Capping after every digit keeps the next multiplication by 10 within 32 bits and bounds
        // the scaling loop at the end.
        if (expo > exponent_cap) expo = exponent_cap;
      }
      continue;
    }
    if (c >= '0' && c <= '9') {
      value = value * 10.0 + (c - '0');
      if (point) scale *= 10.0;
    } else if (c == '.') {
      point = true;
      // A later point restarts the count of decimals, so "1.2.3" collects 123 with a scale of 10
      // and gives 12.3.
      scale = 1.0;
    } else if (c == 'E' || c == 'e') {
      inexp = true;
      // A sign is taken only directly after the E; the extra step of i keeps it from being read
      // again.
      if (i + 1 < s.length && (s.text[i + 1] == '-' || s.text[i + 1] == '+')) {
        expneg = s.text[i + 1] == '-';
        ++i;
      }
    }
  }
  if (point) value /= scale;
  if (negative) value = -value;
  double step = expneg ? 0.1 : 10.0;
  // Applies the exponent one power at a time: "1.5e3" is 15 / 10 = 1.5, then three times 10, which
  // gives 1500.
  for (int32_t k = 0; k < expo; ++k) value *= step;
  return value;
}

// ---- Printing --------------------------------------------------------------------------

void strings_print(const strings& s) {
  VEM_TRACE("strings_print_0");
  std::printf("%s", strings_text(s));
}

void strings_printline(const strings& s) {
  VEM_TRACE("strings_printline_0");
  std::printf("%s\n", strings_text(s));
}

void strings_print(FILE* out, const strings& s) {
  VEM_TRACE("strings_print_1");
  std::fprintf(out, "%s", strings_text(s));
}

void strings_printline(FILE* out, const strings& s) {
  VEM_TRACE("strings_printline_1");
  std::fprintf(out, "%s\n", strings_text(s));
}

// The width is a minimum, and a negative one left-justifies, as in strings_itos.
void strings_print(int32_t value, int width) {
  VEM_TRACE("strings_print_2");
  std::printf("%*d", width, value);
}

void strings_printline(int32_t value, int width) {
  VEM_TRACE("strings_printline_2");
  std::printf("%*d\n", width, value);
}

void strings_print(FILE* out, int32_t value, int width) {
  VEM_TRACE("strings_print_3");
  std::fprintf(out, "%*d", width, value);
}

void strings_printline(FILE* out, int32_t value, int width) {
  VEM_TRACE("strings_printline_3");
  std::fprintf(out, "%*d\n", width, value);
}

// The real printers' text: the formatter's, not trimmed, not wide, in buf.
static const char* real_text(char (&buf)[64], double value, int digits) {
  int len = 0;
  format_real(buf, len, value, digits, false, false);
  // printf needs the NUL that format_real leaves out. The returned pointer is the caller's own
  // buf, so it is valid only as long as that array is.
  buf[len] = '\0';
  return buf;
}

// The text already fills digits + 1 columns, sign column included, so a width matters only above
// that: 8 digits print 9 columns even with width 0.
void strings_print(double value, int digits, int width) {
  VEM_TRACE("strings_print_4");
  char buf[64];
  std::printf("%*s", width, real_text(buf, value, digits));
}

void strings_printline(double value, int digits, int width) {
  VEM_TRACE("strings_printline_4");
  char buf[64];
  std::printf("%*s\n", width, real_text(buf, value, digits));
}

void strings_print(FILE* out, double value, int digits, int width) {
  VEM_TRACE("strings_print_5");
  char buf[64];
  std::fprintf(out, "%*s", width, real_text(buf, value, digits));
}

void strings_printline(FILE* out, double value, int digits, int width) {
  VEM_TRACE("strings_printline_5");
  char buf[64];
  std::fprintf(out, "%*s\n", width, real_text(buf, value, digits));
}

int strings_register() {
  VEM_TRACE("strings");
  return 0;
}
