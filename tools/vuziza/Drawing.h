#pragma once
// Drawing on quicklook pictures: rectangles, lines, arrows and text in a small
// built-in 5 x 7 bitmap font (digits, a few letters and signs).
#include <string>

#include "JpegFile.h"

namespace cli {

struct Colour {
  unsigned char r, g, b;
};

// Width and height in pixels of `text` drawn at `scale` (cells of 6 x 8 pixels).
int textWidth(const std::string& text, int scale);
int textHeight(int scale);

// Fills the rectangle of w x h pixels at (x, y), clipped to the picture (RGB).
void fillRect(Picture& picture, int x, int y, int w, int h, Colour colour);
// A line of `thickness` pixels from (x0, y0) to (x1, y1).
void drawLine(Picture& picture, double x0, double y0, double x1, double y1, Colour colour,
              int thickness);
// `text` with its upper left corner at (x, y) on a dark box, for reading on
// any background. Characters without a glyph are drawn blank.
void drawLabel(Picture& picture, int x, int y, const std::string& text, int scale);

}  // namespace cli
