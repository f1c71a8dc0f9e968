/*
 * Draws into RGB pictures through one path: every routine ends in fillRect, which clips the
 * rectangle to the picture, and setPixel clips again and writes three bytes per pixel, so the
 * picture needs at least three channels and coordinates may lie partly or wholly off it. drawLine
 * stamps a square of the thickness at points at most half a pixel apart. drawLabel paints a black
 * backing box, then each set bit of a glyph as a square of scale x scale pixels. Callers use
 * textWidth and textHeight to place a label before drawing it.
 */
#include "Drawing.h"

#include <algorithm>
#include <cmath>

namespace cli {

namespace {

constexpr int GLYPH_ROWS = 7;
// A cell is one column and one row larger than a 5 x 7 glyph, so neighbouring characters and
// stacked lines keep a blank pixel between them at scale 1.
constexpr int CELL_WIDTH = 6;
constexpr int CELL_HEIGHT = 8;

// 5 x 7 glyphs, rows top to bottom, bit 4 the leftmost column.
struct Glyph {
  char c;
  unsigned char rows[GLYPH_ROWS];
};

constexpr Glyph FONT[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}},
    {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {'m', {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11}},
    {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
};

// The search is linear and case-sensitive; a character not in FONT gives nullptr, which drawLabel
// skips, leaving its cell blank.
const Glyph* glyphOf(char c) {
  for (const Glyph& glyph : FONT)
    if (glyph.c == c) return &glyph;
  return nullptr;
}

void setPixel(Picture& picture, int x, int y, Colour colour) {
  if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return;
  unsigned char* p = picture.at(x, y);
  p[0] = colour.r;
  p[1] = colour.g;
  p[2] = colour.b;
}

}  // namespace

// The width includes the blank column of the last cell: "12.5" at scale 2 is 4 x 6 x 2 = 48
// pixels.
int textWidth(const std::string& text, int scale) {
  return static_cast<int>(text.size()) * CELL_WIDTH * scale;
}

int textHeight(int scale) { return CELL_HEIGHT * scale; }

void fillRect(Picture& picture, int x, int y, int w, int h, Colour colour) {
  // The loop bounds do the clipping, so a zero or negative w or h draws nothing.
  for (int row = std::max(0, y); row < std::min(picture.height, y + h); ++row)
    for (int column = std::max(0, x); column < std::min(picture.width, x + w); ++column)
      setPixel(picture, column, row, colour);
}

void drawLine(Picture& picture, double x0, double y0, double x1, double y1, Colour colour,
              int thickness) {
  const double length = std::hypot(x1 - x0, y1 - y0);
  const int steps = std::max(1, static_cast<int>(std::ceil(length * 2)));
  // An even thickness sits off centre: thickness 2 gives half 1, so the square covers x - 1 and x
  // only.
  const int half = thickness / 2;
  for (int i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    const int x = static_cast<int>(std::lround(x0 + t * (x1 - x0)));
    const int y = static_cast<int>(std::lround(y0 + t * (y1 - y0)));
    fillRect(picture, x - half, y - half, thickness, thickness, colour);
  }
}

void drawLabel(Picture& picture, int x, int y, const std::string& text, int scale) {
  // The box starts scale pixels above and left of the text, and its width adds scale, so its right
  // edge ends at x + textWidth.
  fillRect(picture, x - scale, y - scale, textWidth(text, scale) + scale, textHeight(scale) + scale,
           {0, 0, 0});
  for (size_t i = 0; i < text.size(); ++i) {
    const Glyph* glyph = glyphOf(text[i]);
    if (glyph == nullptr) continue;
    const int left = x + static_cast<int>(i) * CELL_WIDTH * scale;
    for (int row = 0; row < GLYPH_ROWS; ++row)
      for (int column = 0; column < 5; ++column)
        if (glyph->rows[row] & (0x10 >> column))
          fillRect(picture, left + column * scale, y + row * scale, scale, scale, {255, 255, 255});
  }
}

}  // namespace cli
