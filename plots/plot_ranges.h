// plot: what every plot kind shares when it draws: its value range, its framed axes, line
// plots of several curves over one abscissa, and the default viewpoint of 3D pictures.
#pragma once

#include <cstdint>

#include "base/strings.h"
#include "containers/rectd.h"
#include "containers/vector2d.h"
#include "containers/vectord.h"
#include "graphics/gfx1d.h"
#include "plots/plot.h"

// range is (low, data minimum, high, data maximum). Unless the plot's range is FIXED, low
// and high widen to the data, a range of no width is opened around its centre (returning
// the digits its labels need), and on a logarithmic value axis low is kept within the
// plot's log limit of decades below high. Returns the digits.
uint16_t plot_ranger(double range[4], uint16_t digits, const plot& p);
// The axes of the data rectangle r, mapped with a 10 % border.
void plot_show_frame(uint16_t view, gfx1d& frame, const rectd& r, uint8_t mode, uint8_t equal,
                     const strings& xlabel, const strings& ylabel);
// Each curve against the shared abscissa, tagged "a" to "z" and "A" onward in its ramp
// colour, on axes named by xlabel and the plot's title. The label view is not drawn in.
void plot_line_plot(uint16_t plotview, uint16_t labelview, gfx1d& frame, const plot& p,
                    const rectd& r, const vectord& abscissa, const vector2d& curves,
                    const strings& xlabel);
// The axes of a line plot over r with 5 % margins (a factor on logarithmic axes), named by
// xlabel and the plot's title.
void plot_line_frame(uint16_t plotview, gfx1d& frame, const plot& p, const rectd& r,
                     const strings& xlabel);
// The legend of a line plot in its label view, scaled 0 to 20 across and the frame's name
// size up: the heading, then per expression its number (numbered) or curve tag, ": " and its
// text, in the ramp colour of curve e of curves.
void plot_legend(uint16_t view, const gfx1d& frame, const char* heading, const plot& p,
                 bool numbered, int32_t curves);
// A viewpoint of (0, 0) becomes the default: three diagonals of r from its centre at
// 247.5 degrees, looking down at 60 degrees from the vertical.
void plot_validate_viewpoint(double viewpoint[3], const rectd& r);
