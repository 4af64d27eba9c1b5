// Colour, palette, raster-operation and word packing against the values the bytes give.
#include <gtest/gtest.h>

#include "base/windows.h"

TEST(WindowsPacking, ColoursTakeTheBytesFromTheLowestUp) {
  EXPECT_EQ(RGB(255, 0, 0), 255u) << "full red alone";
  EXPECT_EQ(RGB(0, 255, 0), 0xFF00u);
  EXPECT_EQ(RGB(1, 2, 3), 0x030201u);
  // Exclusive or cancels the equal colour bytes and leaves the flag byte.
  EXPECT_EQ(PALETTERGB(255, 0, 0) ^ RGB(255, 0, 0), 0x02000000u) << "only the palette bit differs";
  EXPECT_EQ(PALETTEINDEX(0xFFFF), 0x0100FFFFu);
  constexpr uint32_t c = RGB(10, 20, 30);
  EXPECT_EQ(GetRValue(c), 10);
  EXPECT_EQ(GetGValue(c), 20);
  EXPECT_EQ(GetBValue(PALETTERGB(10, 20, 30)), 30) << "the flag byte is not blue";
  constexpr uint32_t k = CMYK(1, 2, 3, 250);
  // The last argument lands in the top byte, where 250 is 0xFA; reading it back as 250 shows that
  // a high top byte does not turn negative.
  EXPECT_EQ(k, 0xFA030201u);
  EXPECT_EQ(GetCValue(k), 1);
  EXPECT_EQ(GetMValue(k), 2);
  EXPECT_EQ(GetYValue(k), 3);
  EXPECT_EQ(GetKValue(k), 250);
}

// The background's bits 16 to 23 move to the top byte: 0x00AA0029 puts AA above the foreground's
// CC0020.
TEST(WindowsPacking, RasterCodesAndWords) {
  // Copy as foreground, the destination kept as background.
  EXPECT_EQ(MAKEROP4(0x00CC0020u, 0x00AA0029u), 0xAACC0020u);
  EXPECT_EQ(MAKEROP4(0x00123456u, 0x000000FFu), 0x00123456u) << "only the second byte counts";
  EXPECT_EQ(HIWORD(0xBEEF1234u), 0xBEEF);
  EXPECT_EQ(HIWORD(0xFFFFu), 0);
}
