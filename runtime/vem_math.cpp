// vem numeric and bit helpers: untraced, called in tight loops.
// Bit k of a word array lives in word k/32 under 0x80000000 >> (k mod 32).
#include <cmath>

#include "runtime/vem.h"

int32_t vem_round(double x) {
  // Halves away from zero; a value outside the 32-bit range is a broken invariant.
  double r = x >= 0 ? std::trunc(x + 0.5) : -std::trunc(-x + 0.5);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) vem_fatal_text("ROUND OUT OF RANGE");
  return static_cast<int32_t>(r);
}

static const double powers_of_ten[10] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

static double ipow(int n) {
  if (n <= 9) return powers_of_ten[n];
  int h = n / 2;
  return ipow(h) * ipow(n - h);
}

double vem_ipow(int16_t n) { return n < 0 ? 1.0 / ipow(-static_cast<int>(n)) : ipow(n); }

double vem_power(double x, int16_t n) { return vem_power32(x, n); }

double vem_pow2(int16_t n) {
  if (n > 32) vem_fatal_text("BAD POWER OF 2");
  return std::ldexp(1.0, n);
}

void vem_bit_set_range(uint32_t* w, int32_t k1, int32_t k2) {
  for (int32_t k = k1; k <= k2; ++k) vem_bit_set(w, k);
}

void vem_bit_clear_words(uint32_t* w, int32_t n) {
  for (int32_t i = 0; i < n; ++i) w[i] = 0;
}

void vem_bit_copy(uint32_t* dst, int32_t ndst, const uint32_t* src, int32_t nsrc) {
  for (int32_t i = 0; i < ndst; ++i) dst[i] = i < nsrc ? src[i] : 0;
}

void vem_bit_or(uint32_t* dst, const uint32_t* src, int32_t n) {
  for (int32_t i = 0; i < n; ++i) dst[i] |= src[i];
}
void vem_bit_and(uint32_t* dst, const uint32_t* src, int32_t n) {
  for (int32_t i = 0; i < n; ++i) dst[i] &= src[i];
}
void vem_bit_xor(uint32_t* dst, const uint32_t* src, int32_t n) {
  for (int32_t i = 0; i < n; ++i) dst[i] ^= src[i];
}
void vem_bit_andnot(uint32_t* dst, const uint32_t* src, int32_t n) {
  for (int32_t i = 0; i < n; ++i) dst[i] &= ~src[i];
}

int vem_bit_test_len(const uint32_t* w, int32_t k, int32_t nbits) {
  if (k < 0 || k >= nbits) return 0;
  return vem_bit_test(w, k);
}
