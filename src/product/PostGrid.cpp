#include "PostGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

PostGrid::PostGrid(const std::vector<ElevationPoint>& points, double size)
    : source(points.data()), count(points.size()) {
  if (count == 0) return;
  minRow = maxRow = points[0].row;
  minColumn = maxColumn = points[0].column;
  for (const ElevationPoint& p : points) {
    minRow = std::min(minRow, static_cast<double>(p.row));
    maxRow = std::max(maxRow, static_cast<double>(p.row));
    minColumn = std::min(minColumn, static_cast<double>(p.column));
    maxColumn = std::max(maxColumn, static_cast<double>(p.column));
  }
  cellSize = std::isfinite(size) ? std::max(1.0, size) : 1.0;
  const double spanRows = maxRow - minRow + 1, spanColumns = maxColumn - minColumn + 1;
  const double maxCells = 4.0 * static_cast<double>(count) + 16.0;
  while (std::ceil(spanRows / cellSize) * std::ceil(spanColumns / cellSize) > maxCells)
    cellSize *= 1.5;
  rows = static_cast<long long>(std::floor((maxRow - minRow) / cellSize)) + 1;
  columns = static_cast<long long>(std::floor((maxColumn - minColumn) / cellSize)) + 1;

  // Counting sort of the posts by cell keeps ascending indices in each cell.
  postCell.resize(count);
  cellStart.assign(static_cast<size_t>(rows * columns + 1), 0);
  for (size_t i = 0; i < count; ++i) {
    const long long cell = cellRow(points[i].row) * columns + cellColumn(points[i].column);
    postCell[i] = static_cast<int>(cell);
    ++cellStart[static_cast<size_t>(cell) + 1];
  }
  for (size_t c = 1; c < cellStart.size(); ++c) cellStart[c] += cellStart[c - 1];
  cellPosts.resize(count);
  std::vector<int> next(cellStart.begin(), cellStart.end() - 1);
  for (size_t i = 0; i < count; ++i)
    cellPosts[static_cast<size_t>(next[postCell[i]]++)] = static_cast<int>(i);
  std::vector<int>().swap(next);

  // Within each cell by position, then index; co-located posts form runs.
  const auto before = [&points](int a, int b) {
    const ElevationPoint &p = points[static_cast<size_t>(a)], &q = points[static_cast<size_t>(b)];
    if (p.row != q.row) return p.row < q.row;
    if (p.column != q.column) return p.column < q.column;
    return a < b;
  };
  headStart.assign(cellStart.size(), 0);
  for (size_t c = 0; c + 1 < cellStart.size(); ++c) {
    const auto first = cellPosts.begin() + cellStart[c],
               last = cellPosts.begin() + cellStart[c + 1];
    if (last - first > 1 && !std::is_sorted(first, last, before)) std::sort(first, last, before);
    headStart[c] = static_cast<int>(heads.size());
    for (int k = cellStart[c]; k < cellStart[c + 1]; ++k) {
      const int index = cellPosts[static_cast<size_t>(k)];
      const ElevationPoint& p = points[static_cast<size_t>(index)];
      if (k > cellStart[c]) {
        const ElevationPoint& q = points[static_cast<size_t>(cellPosts[static_cast<size_t>(k - 1)])];
        if (q.row == p.row && q.column == p.column) continue;
      }
      heads.push_back(Head{p.row, p.column, index});
    }
  }
  headStart.back() = static_cast<int>(heads.size());
  heads.shrink_to_fit();
  buildLattice(points);
}

namespace {

// Of two non-negative numbers (positions of int posts differ by less than
// 2^32, which a long long holds).
long long greatestCommonDivisor(long long a, long long b) {
  while (b != 0) {
    const long long r = a % b;
    a = b;
    b = r;
  }
  return a;
}

// Along one axis of the lattice (first value `first`, step `step`, `count`
// values): the last value at or before `v` (index in `before`, -1 for none)
// and the first at or after it (`after`, -1 for none).
void bracket(double v, double first, long long step, long long count, long long& before,
             long long& after) {
  const double last = first + static_cast<double>(step) * static_cast<double>(count - 1);
  if (v < first) {
    before = -1;
    after = 0;
    return;
  }
  if (v > last) {
    before = count - 1;
    after = -1;
    return;
  }
  long long k = static_cast<long long>((v - first) / static_cast<double>(step));
  // The division may round across a lattice value: step back or on.
  if (k > count - 1) k = count - 1;
  while (k > 0 && first + static_cast<double>(step) * static_cast<double>(k) > v) --k;
  while (k < count - 1 && first + static_cast<double>(step) * static_cast<double>(k + 1) <= v) ++k;
  before = k;
  after = first + static_cast<double>(step) * static_cast<double>(k) == v ? k : k + 1;
}

}  // namespace

void PostGrid::buildLattice(const std::vector<ElevationPoint>& points) {
  long long rowGcd = 0, columnGcd = 0;
  for (const ElevationPoint& p : points) {
    rowGcd = greatestCommonDivisor(static_cast<long long>(p.row) - static_cast<long long>(minRow),
                                   rowGcd);
    columnGcd = greatestCommonDivisor(
        static_cast<long long>(p.column) - static_cast<long long>(minColumn), columnGcd);
  }
  const long long rowsOf = rowGcd == 0 ? 1 : static_cast<long long>(maxRow - minRow) / rowGcd + 1;
  const long long columnsOf =
      columnGcd == 0 ? 1 : static_cast<long long>(maxColumn - minColumn) / columnGcd + 1;
  const double nodes = static_cast<double>(rowsOf) * static_cast<double>(columnsOf);
  if (nodes > 1.25 * static_cast<double>(count) + 16) return;
  rowStep = rowGcd == 0 ? 1 : rowGcd;
  columnStep = columnGcd == 0 ? 1 : columnGcd;
  latticeRows = rowsOf;
  latticeColumns = columnsOf;
  latticeNodes.assign(static_cast<size_t>(rowsOf * columnsOf), -1);
  // Heads are the lowest index of their position.
  for (const Head& h : heads) {
    const long long k =
        (static_cast<long long>(h.row) - static_cast<long long>(minRow)) / rowStep * columnsOf +
        (static_cast<long long>(h.column) - static_cast<long long>(minColumn)) / columnStep;
    latticeNodes[static_cast<size_t>(k)] = h.index;
  }
}

bool PostGrid::nearestOnLattice(double y, double x, double radius, Nearest nearest[4]) const {
  long long up = 0, down = 0, left = 0, right = 0;
  bracket(y, minRow, rowStep, latticeRows, up, down);
  bracket(x, minColumn, columnStep, latticeColumns, left, right);
  // The nearest post of a quadrant is its corner of the lattice cell around
  // the point: any other post there is farther along one axis and no
  // nearer along the other.
  const long long corners[4][2] = {{up, left}, {up, right}, {down, right}, {down, left}};
  int found[4];
  for (int q = 0; q < 4; ++q) {
    const long long r = corners[q][0], c = corners[q][1];
    found[q] = r < 0 || c < 0 ? -1 : latticeNodes[static_cast<size_t>(r * latticeColumns + c)];
    if (found[q] < 0 && r >= 0 && c >= 0) return false;  // an empty node
  }
  for (int q = 0; q < 4; ++q) {
    nearest[q] = Nearest();
    if (found[q] < 0) continue;
    const double row = minRow + static_cast<double>(rowStep) * static_cast<double>(corners[q][0]);
    const double column =
        minColumn + static_cast<double>(columnStep) * static_cast<double>(corners[q][1]);
    const double d = std::sqrt((y - row) * (y - row) + (x - column) * (x - column));
    if (d < radius) {
      nearest[q].index = found[q];
      nearest[q].distance = d;
    }
  }
  return true;
}

long long PostGrid::cellRow(double row) const {
  const double c = std::floor((row - minRow) / cellSize);
  return static_cast<long long>(std::min(std::max(c, 0.0), static_cast<double>(rows - 1)));
}

long long PostGrid::cellColumn(double column) const {
  const double c = std::floor((column - minColumn) / cellSize);
  return static_cast<long long>(std::min(std::max(c, 0.0), static_cast<double>(columns - 1)));
}

void PostGrid::nearestByQuadrant(const std::vector<ElevationPoint>& points, double y, double x,
                                 double radius, Nearest nearest[4]) const {
  (void)points;  // the grid holds the positions it needs
  for (int q = 0; q < 4; ++q) nearest[q] = Nearest();
  if (count == 0 || !(radius > 0) || std::isnan(x) || std::isnan(y)) return;
  if (!latticeNodes.empty() && nearestOnLattice(y, x, radius, nearest)) return;

  // A quadrant whose region misses the posts' bounding box has nothing to find.
  const bool open[4] = {minRow <= y && minColumn <= x, minRow <= y && maxColumn >= x,
                        maxRow >= y && maxColumn >= x, maxRow >= y && minColumn <= x};

  // The query's cell, clamped to one cell outside the grid; the ring bound
  // below only grows for a query farther out.
  const auto clampCell = [](double value, long long limit) {
    if (!(value > -1)) return -1LL;
    if (!(value < static_cast<double>(limit))) return limit;
    return static_cast<long long>(value);
  };
  const long long qy = clampCell(std::floor((y - minRow) / cellSize), rows);
  const long long qx = clampCell(std::floor((x - minColumn) / cellSize), columns);
  const long long lastRing =
      std::max(std::max(qy, rows - 1 - qy), std::max(qx, columns - 1 - qx)) + 1;

  // The best of each quadrant so far: distance (infinite for none), its
  // square and index. A post whose squared distance exceeds a quadrant's
  // best square by more than rounding can account for is farther for
  // certain (its distance rounds above the best's), so most posts are
  // passed over on their square alone, and the square root is taken only
  // for posts that may win or tie.
  constexpr int NONE = std::numeric_limits<int>::max();
  constexpr double CLEARLY_FARTHER = 1 + 1e-14;
  double bestDistance[4] = {INFINITY, INFINITY, INFINITY, INFINITY};
  double bestSquare[4] = {INFINITY, INFINITY, INFINITY, INFINITY};
  int bestIndex[4] = {NONE, NONE, NONE, NONE};
  const double radiusSquare = radius * radius * CLEARLY_FARTHER;
  // No post with a larger square can win a quadrant that is still open.
  double reach = radiusSquare;
  const Head* const first = heads.data();
  // Offers the posts of cells [begin, end) (consecutive in a row of cells).
  const auto visitCells = [&](size_t begin, size_t end) {
    // Local copies, which the stores below cannot be seen to leave alone.
    const double py = y, px = x, r = radius;
    double within = reach;
    const Head* last = first + headStart[end];
    for (const Head* h = first + headStart[begin]; h != last; ++h) {
      const double row = h->row, column = h->column;
      const double square = (py - row) * (py - row) + (px - column) * (px - column);
      if (!(square <= within)) continue;
      const unsigned up = row <= py, down = row >= py, left = column <= px, right = column >= px;
      unsigned in = (up & left) | (up & right) << 1 | (down & right) << 2 | (down & left) << 3;
      const double d = std::sqrt(square);
      if (!(d < r)) continue;
      bool improved = false;
      for (int q = 0; in != 0; ++q, in >>= 1) {
        if (!(in & 1u)) continue;
        if (d < bestDistance[q] || (d == bestDistance[q] && h->index < bestIndex[q])) {
          bestDistance[q] = d;
          bestSquare[q] = square;
          bestIndex[q] = h->index;
          improved = true;
        }
      }
      if (improved) {
        // Quadrants without a post yet may still take anything within the radius.
        const double largest = std::max(std::max(bestSquare[0], bestSquare[1]),
                                        std::max(bestSquare[2], bestSquare[3]));
        within = std::min(largest * CLEARLY_FARTHER, radiusSquare);
      }
    }
    reach = within;
  };

  // Rings 0 and 1 are always searched (their bound is below zero) when a
  // quadrant is open: the 3 x 3 cells around the query's, row by row, each
  // row of cells one run of the compact list.
  if (!(open[0] || open[1] || open[2] || open[3])) return;
  {
    const long long firstY = std::max(qy - 1, 0LL), lastY = std::min(qy + 1, rows - 1);
    const long long firstX = std::max(qx - 1, 0LL), lastX = std::min(qx + 1, columns - 1);
    for (long long cy = firstY; firstX <= lastX && cy <= lastY; ++cy)
      visitCells(static_cast<size_t>(cy * columns + firstX),
                 static_cast<size_t>(cy * columns + lastX + 1));
  }
  for (long long ring = 2; ring <= lastRing; ++ring) {
    // Every post in this ring lies farther than (ring - 1) cells from the query.
    const double bound = (static_cast<double>(ring) - 1.001) * cellSize;
    bool need[4];
    for (int q = 0; q < 4; ++q)
      need[q] = open[q] && bound <= (bestIndex[q] != NONE ? bestDistance[q] : radius);
    if (!(need[0] || need[1] || need[2] || need[3])) break;
    // A cell above the query's cell row holds posts at or above the query
    // only (the cell of a position grows with it), and so on: a cell is
    // visited when a quadrant it can hold still needs it.
    const auto visit = [&](long long cy, long long cx) {
      if (cy < 0 || cy >= rows || cx < 0 || cx >= columns) return;
      const bool up = cy <= qy, down = cy >= qy, left = cx <= qx, right = cx >= qx;
      if ((up && left && need[0]) || (up && right && need[1]) || (down && right && need[2]) ||
          (down && left && need[3]))
        visitCells(static_cast<size_t>(cy * columns + cx), static_cast<size_t>(cy * columns + cx + 1));
    };
    const long long firstX = std::max(qx - ring, 0LL), lastX = std::min(qx + ring, columns - 1);
    for (long long cx = firstX; cx <= lastX; ++cx) {
      visit(qy - ring, cx);
      visit(qy + ring, cx);
    }
    const long long firstY = std::max(qy - ring + 1, 0LL);
    const long long lastY = std::min(qy + ring - 1, rows - 1);
    for (long long cy = firstY; cy <= lastY; ++cy) {
      visit(cy, qx - ring);
      visit(cy, qx + ring);
    }
  }
  for (int q = 0; q < 4; ++q) {
    if (bestIndex[q] == NONE) continue;
    nearest[q].index = bestIndex[q];
    nearest[q].distance = bestDistance[q];
  }
}
