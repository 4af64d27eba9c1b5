// bounding: the domain's bounding record, its tolerance and the power-of-two coordinate grid.
// The record lives inside the domain record; its owner sets the first extents.
#pragma once

#include "containers/point3d.h"
#include "containers/pointd.h"
#include "containers/rect3d.h"
#include "containers/rectd.h"

struct bounds {
  double xmin, ymin, zmin;
  double xmax, ymax, zmax;
  double xsize, ysize, zsize;
  double xorigin, yorigin, zorigin;  // grid origin
  double spare1, spare2;             // kept for the owner; not used here
  double tolerance;                  // absolute, a power-of-ten multiple of its first value
  double reltol;                     // 0.001 after a 2D update, 1e-6 after a 3D one
  double quantum;                    // grid spacing, a power of two
  double size;                       // largest extent
  double spacing;                    // written by the domain model
};

// Largest count of quanta a coordinate may lie from the origin.
constexpr double bounding_limit = 4294967280.0;

// The sizes a domain may have and still be meshed and solved: lengths, areas and the
// higher powers of the size that the mesher and the error measures form stay well inside
// the range of a double.
constexpr double bounding_min_size = 1e-30;
constexpr double bounding_max_size = 1e30;
// True when the record's size lies between the two (a size that is not a number does not).
bool bounding_size_meshable(const bounds& b);

int bounding_register();

// x rounded to a multiple of q scaled up by tens until q * 1e8 reaches |x|; halves round
// toward zero. x or q zero returns x; a negative quantum is a fatal trap.
double bounding_qround(double x, double q);
// The same about an origin.
double bounding_xround(double x, double origin, double q);
// The smallest power of two strictly above size * 2^-20.
void bounding_get_quantum(bounds& b);
// Widen the extents to hold the point or the rectangle, then update sizes and tolerance;
// a point already inside changes nothing. The 3D forms also move the grid origin.
void bounding_check_bounds(bounds& b, double x, double y);
void bounding_check_bounds(bounds& b, const rectd& r);
void bounding_check_bounds(bounds& b, double x, double y, double z);
void bounding_check_bounds(bounds& b, const rect3d& r);
// In place, about the grid origin: off the grid (just short of halfway between lines), onto
// the grid, into the grid cell toward the origin. A coordinate more than bounding_limit
// quanta away is the fatal "Quantize failure".
void bounding_off_grid(const bounds& b, point3d& p);
void bounding_off_grid(const bounds& b, pointd& p);
void bounding_on_grid(const bounds& b, point3d& p);
void bounding_on_grid(const bounds& b, pointd& p);
void bounding_in_grid(const bounds& b, point3d& p);
void bounding_in_grid(const bounds& b, pointd& p);
// Value form: a const point yields a new point and stays as it was.
point3d bounding_in_grid(const bounds& b, const point3d& p);
