// windows: packing of colours, palette references, raster-operation codes and words into
// 32-bit values. Red, green and blue (or cyan, magenta, yellow and black) take the bytes
// from the lowest up.
#pragma once

#include <cstdint>

constexpr uint32_t windows_palette_rgb = 0x02000000u;    // a colour matched in the palette
constexpr uint32_t windows_palette_index = 0x01000000u;  // a palette entry by number

constexpr uint32_t RGB(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
}
constexpr uint32_t PALETTERGB(uint8_t r, uint8_t g, uint8_t b) {
  return RGB(r, g, b) | windows_palette_rgb;
}
constexpr uint32_t PALETTEINDEX(uint16_t i) { return windows_palette_index | i; }
constexpr uint8_t windows_byte(uint32_t v, int k) { return static_cast<uint8_t>(v >> (8 * k)); }
constexpr uint8_t GetRValue(uint32_t colour) { return windows_byte(colour, 0); }
constexpr uint8_t GetGValue(uint32_t colour) { return windows_byte(colour, 1); }
constexpr uint8_t GetBValue(uint32_t colour) { return windows_byte(colour, 2); }
constexpr uint32_t CMYK(uint8_t c, uint8_t m, uint8_t y, uint8_t k) {
  return RGB(c, m, y) | static_cast<uint32_t>(k) << 24;
}
constexpr uint8_t GetCValue(uint32_t v) { return windows_byte(v, 0); }
constexpr uint8_t GetMValue(uint32_t v) { return windows_byte(v, 1); }
constexpr uint8_t GetYValue(uint32_t v) { return windows_byte(v, 2); }
constexpr uint8_t GetKValue(uint32_t v) { return windows_byte(v, 3); }
// The foreground code with its high byte taken from the second byte of the background code.
constexpr uint32_t MAKEROP4(uint32_t fore, uint32_t back) {
  return ((back << 8) & 0xFF000000u) | fore;
}
constexpr uint16_t HIWORD(uint32_t v) { return static_cast<uint16_t>(v >> 16); }

int windows_register();
