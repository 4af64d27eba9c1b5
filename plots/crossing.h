// crossing: zeros of a polynomial of degree 1 to 3 along one cell edge, recorded as points
// in the cell's local (barycentric) coordinates. Cutters work one cell at a time: they set
// the shared list's count to 0, feed it the cell's edges, optionally clean it, and read the
// live entries.
#pragma once

#include <cstdint>

// The most crossings one cell yields: six edges of a cubic tetrahedron, three zeros each.
constexpr int crossing_capacity = 18;

struct crossing_list {
  uint16_t count;
  double points[crossing_capacity][5];  // l1..l4, then a value carried for the caller
  uint16_t edges[crossing_capacity];
  uint8_t live[crossing_capacity];
};

// The shared list every cutter fills.
extern crossing_list crossing_crossings;

int crossing_register();
// Edge codes: 1-3 the triangle's edges 2->3, 3->1, 1->2; 4-9 the tetrahedron's edges 2->3,
// 3->1, 1->2, 4->1, 4->2, 4->3. t runs from 0 at the first vertex to 1 at the second.
// Appends the point of parameter t on the edge. A full list is the fatal
// "TOO MANY CROSSINGS".
void crossing_aclist(double t, uint16_t edge);
// Appends a copy of the point unless one already in the list (merged away or not) lies
// within squared distance 1e-8 over the first three coordinates.
void crossing_aclist(const double* point, uint16_t edge);
// Zeros of a t + b, a t^2 + b t + c and a t^3 + b t^2 + c t + d with -eps < t < 1 + eps.
void crossing_bcross1(double a, double b, uint16_t edge, double eps);
void crossing_bcross2(double a, double b, double c, uint16_t edge, double eps);
void crossing_bcross3(double a, double b, double c, double d, uint16_t edge, double eps);
// Merges entries closer than squared distance 1e-8 into the earliest and compacts the list.
void crossing_clean_crossings(crossing_list& list);
