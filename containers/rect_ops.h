// rect_ops: the tests and growth shared by the rectangle and box modules, written once.
// R has xlo..xhi (and zlo, zhi for boxes); mixed precisions compare after promotion.
#pragma once

namespace rect_ops {

template <class R, class T>
bool inside2(const R& r, T x, T y) {
  return r.xlo <= x && x <= r.xhi && r.ylo <= y && y <= r.yhi;
}

template <class R, class T>
bool inside3(const R& r, T x, T y, T z) {
  return inside2(r, x, y) && r.zlo <= z && z <= r.zhi;
}

template <class R>
void union2(R& r, const R& s) {
  if (s.xlo < r.xlo) r.xlo = s.xlo;
  if (s.ylo < r.ylo) r.ylo = s.ylo;
  if (s.xhi > r.xhi) r.xhi = s.xhi;
  if (s.yhi > r.yhi) r.yhi = s.yhi;
}

template <class R>
void union3(R& r, const R& s) {
  union2(r, s);
  if (s.zlo < r.zlo) r.zlo = s.zlo;
  if (s.zhi > r.zhi) r.zhi = s.zhi;
}

template <class R, class T>
void extend2(R& r, T x, T y) {
  if (x < r.xlo) r.xlo = x;
  if (x > r.xhi) r.xhi = x;
  if (y < r.ylo) r.ylo = y;
  if (y > r.yhi) r.yhi = y;
}

template <class R, class T>
void extend3(R& r, T x, T y, T z) {
  extend2(r, x, y);
  if (z < r.zlo) r.zlo = z;
  if (z > r.zhi) r.zhi = z;
}

}  // namespace rect_ops
