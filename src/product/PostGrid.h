#pragma once
// A uniform grid over the chip positions of a segment's elevation posts, so
// that searches visit only the posts near a point instead of all of them.
#include <cstddef>
#include <vector>

#include "ElevationPoint.h"

class PostGrid {
 public:
  // The nearest qualifying post of one quadrant: its index in the segment
  // (-1 for none) and its distance in chip pixels.
  struct Nearest {
    int index = -1;
    double distance = 0;
  };

  // Indexes `points` with square cells of `cellSize` pixels (at least 1;
  // enlarged when the grid would have more than about four cells per post).
  // Within a cell, posts are ordered by position, so co-located posts form
  // runs (a search looks at the first of a run only, kept with its position
  // in a compact list per cell). Posts that all lie on one regular lattice
  // of rows and columns with few of its nodes empty (as posts sampled every
  // so many pixels do) also get a table of the lattice's nodes, from which
  // a search reads the four posts around a point directly. About 28 bytes
  // per post, 57 at most.
  PostGrid(const std::vector<ElevationPoint>& points, double cellSize);

  // True when the grid was built for this very vector (same storage and size).
  bool indexes(const std::vector<ElevationPoint>& points) const {
    return points.data() == source && points.size() == count;
  }

  // For each quadrant around (line, sample): Q1 row <= line and column <=
  // sample, Q2 row <= line and column >= sample, Q3 row >= line and column >=
  // sample, Q4 row >= line and column <= sample; the post with the smallest
  // distance sqrt((line - row)^2 + (sample - column)^2) below `radius`, the
  // lowest index among equal distances. Exactly what a scan of every post in
  // order that keeps the first of the nearest would find.
  void nearestByQuadrant(const std::vector<ElevationPoint>& points, double line, double sample,
                         double radius, Nearest nearest[4]) const;

  // The cells, for walks of their own: rows() x columns() cells, each a
  // range of post indices; the cell of a post.
  long long cellRowCount() const { return rows; }
  long long cellColumnCount() const { return columns; }
  const int* cellBegin(long long cell) const {
    return cellPosts.data() + cellStart[static_cast<std::size_t>(cell)];
  }
  const int* cellEnd(long long cell) const {
    return cellPosts.data() + cellStart[static_cast<std::size_t>(cell) + 1];
  }
  long long cellOf(int post) const { return postCell[static_cast<std::size_t>(post)]; }

 private:
  const ElevationPoint* source = nullptr;
  std::size_t count = 0;
  double minRow = 0, minColumn = 0, maxRow = 0, maxColumn = 0;
  double cellSize = 1;
  long long rows = 0, columns = 0;  // cells
  std::vector<int> cellStart;       // rows * columns + 1 offsets into cellPosts
  std::vector<int>
      cellPosts;            // post indices, by cell, by position (row, column, index) within a cell
  std::vector<int> postCell;  // the cell of each post
  // The first post of each run of co-located posts, cell by cell (in the
  // order of cellPosts) with its position, so that a search reads one
  // compact list instead of the posts themselves.
  struct Head {
    int row, column, index;
  };
  std::vector<int> headStart;  // rows * columns + 1 offsets into heads
  std::vector<Head> heads;

  long long cellRow(double row) const;
  long long cellColumn(double column) const;

  // The lattice: rows minRow + k rowStep (k < latticeRows), columns
  // minColumn + k columnStep (k < latticeColumns); each node's post (the
  // lowest index of those there), -1 for an empty node. Empty when the
  // posts are on no such lattice or it would have more than 1.25 nodes a
  // post.
  long long rowStep = 0, columnStep = 0;  // up to 2^32 - 1
  long long latticeRows = 0, latticeColumns = 0;
  std::vector<int> latticeNodes;
  void buildLattice(const std::vector<ElevationPoint>& points);
  // The search on the lattice; false (nothing written) when a node it needs
  // is empty, which leaves the search to the cells.
  bool nearestOnLattice(double line, double sample, double radius, Nearest nearest[4]) const;
};
