/*
 * Reads undulations from a global grid of signed 16-bit big-endian centimetre values. The grid has
 * 721 rows from the north pole to the south pole and 1440 columns eastward from Greenwich, both
 * every quarter degree. Values come from the caller's buffer when one was given, otherwise from a
 * binary file opened on the first query. getUndulation returns nodes directly and interpolates
 * bicubically over the 16 surrounding nodes elsewhere, returning -999999.0 when any read fails.
 */
#include "RandomAccessGeoid.h"

#include <cmath>
#include <cstdint>
#include <iostream>

namespace zel {

namespace {

constexpr double FAILED = -999999.0;
constexpr int ROWS = 721;      // 90 N to 90 S by 15'
constexpr int COLUMNS = 1440;  // 0 E to 359.75 E by 15'
// A full grid is 2 * 721 * 1440 = 2076480 bytes.
constexpr unsigned long GRID_BYTES = 2UL * ROWS * COLUMNS;
constexpr double NODES_PER_DEGREE = 4.0;

double centimetresToMetres(unsigned char high, unsigned char low) {
  // The high byte comes first, and the 16-bit reinterpretation gives the sign; for example, bytes
  // 0xFF 0x38 are -200 cm, which is -2.00 m.
  const int16_t centimetres = static_cast<int16_t>(static_cast<uint16_t>((high << 8) | low));
  return centimetres / 100.0;
}

// The grid index of a row or column given in degrees, or -1 when outside.
bool nodeIndices(double rowDegrees, double columnDegrees, int& row, int& column) {
  // The negated range test also rejects NaN. Multiplying by 4 and truncating is exact for the
  // multiples of 0.25 that callers pass, and 180 degrees maps to row 720, the last row.
  if (!(rowDegrees >= 0.0 && rowDegrees <= 180.0 && columnDegrees >= 0.0 &&
        columnDegrees < 360.0)) {
    return false;
  }
  row = static_cast<int>(NODES_PER_DEGREE * rowDegrees);
  column = static_cast<int>(NODES_PER_DEGREE * columnDegrees);
  return row < ROWS && column < COLUMNS;
}

}  // namespace

RandomAccessGeoid::RandomAccessGeoid(std::string fileName)
    : dataFile(std::move(fileName)), data(nullptr), length(0) {}

RandomAccessGeoid::RandomAccessGeoid(const unsigned char* data, unsigned int length)
    : data(data), length(length) {}

void RandomAccessGeoid::setDataFile(std::string fileName) { dataFile = std::move(fileName); }

double RandomAccessGeoid::readValue(std::ifstream& in, double rowDegrees, double columnDegrees) {
  int row, column;
  if (!nodeIndices(rowDegrees, columnDegrees, row, column)) return FAILED;
  const std::streamoff offset = (std::streamoff(row) * COLUMNS + column) * 2;
  // Clearing first lets a stream seek again after an earlier short read left it at end-of-file or
  // failed.
  in.clear();
  in.seekg(offset, std::ios::beg);
  unsigned char bytes[2];
  in.read(reinterpret_cast<char*>(bytes), 2);
  if (in.gcount() != 2) {
    in.clear();
    return FAILED;
  }
  return centimetresToMetres(bytes[0], bytes[1]);
}

double RandomAccessGeoid::readValue(const unsigned char* grid, double rowDegrees,
                                    double columnDegrees) {
  int row, column;
  if (!grid || !nodeIndices(rowDegrees, columnDegrees, row, column)) return FAILED;
  const unsigned long offset = (static_cast<unsigned long>(row) * COLUMNS + column) * 2;
  // Only the constructor's buffer has a known length; any other pointer is assumed to hold a full
  // grid.
  const unsigned long available = grid == data ? length : GRID_BYTES;
  if (offset + 2 > available) return FAILED;
  return centimetresToMetres(grid[offset], grid[offset + 1]);
}

bool RandomAccessGeoid::openIfNeeded() {
  // The file is opened only once; after that, setDataFile changes the stored name but not the
  // stream that is already open.
  if (!stream.is_open()) stream.open(dataFile, std::ios::in | std::ios::binary);
  if (stream.is_open()) return true;
  std::cout << "Couldn't open data file!" << std::endl;
  return false;
}

double RandomAccessGeoid::node(double rowDegrees, double columnDegrees) {
  return data ? readValue(data, rowDegrees, columnDegrees)
              : readValue(stream, rowDegrees, columnDegrees);
}

double RandomAccessGeoid::getUndulation(double latitude, double longitude) {
  // The negated test also rejects NaN.
  if (!(latitude >= -90.0 && latitude <= 90.0 && longitude >= -180.0 && longitude <= 180.0)) {
    return FAILED;
  }
  if (longitude < 0) longitude += 360.0;
  // Just west of Greenwich the sum rounds to exactly 360, a column past the
  // grid: that is longitude 0.
  if (longitude >= 360.0) longitude -= 360.0;
  const double r = 90.0 - latitude;  // degrees from the north pole
  const double c = longitude;        // degrees east, [0, 360)
  // A buffer needs no file; otherwise the file must open.
  if (!data && !openIfNeeded()) return FAILED;

  const double rowPosition = NODES_PER_DEGREE * r;
  const double columnPosition = NODES_PER_DEGREE * c;
  const double row0 = std::floor(rowPosition);
  const double column0 = std::floor(columnPosition);
  // Exact nodes skip interpolation. Elsewhere, latitude 45.1 and longitude 10.3 give rowPosition
  // 179.6 and columnPosition 41.2, so rows 178..181 and columns 40..43 are used, with fractions
  // 0.6 and 0.2.
  if (rowPosition == row0 && columnPosition == column0) return node(r, c);

  // The 4 x 4 nodes around the point, p[column][row], from one row and
  // column before (row0, column0) to two after. Rows beyond a pole continue
  // down the meridian half a turn away; columns wrap at 360 degrees.
  double p[4][4];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      int row = static_cast<int>(row0) - 1 + i;
      int column = static_cast<int>(column0) - 1 + j;
      // Row -1 reflects to row 1 and row 721 to row 719, each moved 720 columns (180 degrees) to
      // the opposite meridian.
      if (row < 0) {
        row = -row;
        column += COLUMNS / 2;
      } else if (row > ROWS - 1) {
        row = 2 * (ROWS - 1) - row;
        column += COLUMNS / 2;
      }
      column = ((column % COLUMNS) + COLUMNS) % COLUMNS;
      // Passing row / 4 and column / 4 in degrees lets nodeIndices turn them back into the same
      // integers.
      const double value = node(row / NODES_PER_DEGREE, column / NODES_PER_DEGREE);
      if (value == FAILED) return FAILED;
      p[j][i] = value;
    }
  }
  // x is the column fraction and y the row fraction, matching the p[column][row] layout.
  return bicubicInterpolate(p, columnPosition - column0, rowPosition - row0);
}

// Catmull-Rom cubic from p[1] at x = 0 to p[2] at x = 1, with slopes taken from the outer
// neighbours, e.g. 0.5 (p[2] - p[0]) at x = 0.
double cubicInterpolate(double p[4], double x) {
  return p[1] + 0.5 * x * (p[2] - p[0]) + x * x * (p[0] - 2.5 * p[1] + 2.0 * p[2] - 0.5 * p[3]) +
         x * x * x * (1.5 * (p[1] - p[2]) + 0.5 * (p[3] - p[0]));
}

// Interpolates each column along its rows at y, then the four results across the columns at x.
double bicubicInterpolate(double p[4][4], double x, double y) {
  double columns[4];
  for (int j = 0; j < 4; ++j) columns[j] = cubicInterpolate(p[j], y);
  return cubicInterpolate(columns, x);
}

}  // namespace zel
