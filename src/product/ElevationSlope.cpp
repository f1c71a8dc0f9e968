// Terrain roughness of an elevation segment (90th-percentile slope between
// nearby posts), the post index and small helpers.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "ElevationSegmentData.h"

namespace {

constexpr double MAX_PAIR_DISTANCE_M = 60.0;
// Slopes held in memory at once (32 MiB) before switching to a two-pass
// selection.
constexpr size_t DIRECT_SELECTION_LIMIT = size_t(1) << 22;
// The exact percentile examines every pair of posts in touching grid cells
// while that work (SlopePairs::exactWork) stays within
// EXACT_CANDIDATE_BUDGET + EXACT_CANDIDATES_PER_POST per post: any layout
// with posts a few metres apart or more. Beyond it, the sampled estimate
// below.
constexpr long long EXACT_CANDIDATE_BUDGET = 1LL << 26;
constexpr long long EXACT_CANDIDATES_PER_POST = 64;
// Candidates the sampled estimate examines at most.
constexpr long long SAMPLE_CANDIDATE_BUDGET = 1LL << 22;
constexpr int HISTOGRAM_BITS = 20;

// Monotone key of a non-negative double (its top bits).
uint32_t bucketOf(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return static_cast<uint32_t>(bits >> (64 - HISTOGRAM_BITS));
}

// Post spacing that gives about two posts per cell of the lookup grid.
double lookupCellSize(const std::vector<ElevationPoint>& points) {
  if (points.empty()) return 1;
  int minRow = points[0].row, maxRow = minRow, minColumn = points[0].column, maxColumn = minColumn;
  for (const ElevationPoint& p : points) {
    minRow = std::min(minRow, p.row);
    maxRow = std::max(maxRow, p.row);
    minColumn = std::min(minColumn, p.column);
    maxColumn = std::max(maxColumn, p.column);
  }
  const double area = (double(maxRow) - minRow + 1) * (double(maxColumn) - minColumn + 1);
  return std::sqrt(2.0 * area / static_cast<double>(points.size()));
}

// The pairs of posts of one segment that count for the slope, walked over
// a grid whose cells are as wide as the 60 m reach, co-located posts taken
// as runs (one distance per pair of runs, none within a run).
class SlopePairs {
 public:
  SlopePairs(const std::vector<ElevationPoint>& points, double gsd)
      : p(points.data()),
        gsd(gsd),
        grid(points, MAX_PAIR_DISTANCE_M / gsd * (1 + 1e-9) + 1),
        rows(grid.cellRowCount()),
        columns(grid.cellColumnCount()) {}

  // The work an exact walk takes: pairs of runs in touching cells plus pairs
  // of posts at different positions in touching cells.
  long long exactWork() const {
    std::vector<int> runs(static_cast<size_t>(rows * columns), 0);
    long long squares = 0;
    for (long long c = 0; c < rows * columns; ++c) {
      forEachRun(c, [&](const int* b, const int* e) {
        ++runs[static_cast<size_t>(c)];
        squares += static_cast<long long>(e - b) * (e - b);
      });
    }
    long long postPairs = 0, runPairs = 0;
    for (long long c = 0; c < rows * columns; ++c) {
      const long long here = grid.cellEnd(c) - grid.cellBegin(c);
      if (here == 0) continue;
      long long postsAround = 0, runsAround = 0;
      forEachNeighbourCell(c, [&](long long n) {
        postsAround += grid.cellEnd(n) - grid.cellBegin(n);
        runsAround += runs[static_cast<size_t>(n)];
      });
      postPairs += here * postsAround;
      runPairs += runs[static_cast<size_t>(c)] * runsAround;
    }
    return (postPairs - squares) / 2 + runPairs / 2;
  }

  // visit(slope) for every unordered pair of posts 0 < g <= 60 m apart.
  template <class Visit>
  void forEachPair(Visit visit) const {
    for (long long c = 0; c < rows * columns; ++c) {
      forEachRun(c, [&](const int* b, const int* e) {
        forEachNeighbourCell(c, [&](long long n) {
          if (n < c) return;
          forEachRun(n, [&](const int* ob, const int* oe) {
            if (n == c && ob <= b) return;
            const double g = groundDistance(*b, *ob);
            if (g < 0) return;
            for (const int* x = b; x != e; ++x)
              for (const int* y = ob; y != oe; ++y) visit(slope(*x, *y, g));
          });
        });
      });
    }
  }

  // The sampled walk: every `stride`-th post in payload order against every
  // post near it, until `budget` candidates (runs or posts) were examined.
  void sample(size_t postCount, long long stride, long long budget,
              std::vector<double>& slopes) const {
    long long examined = 0;
    for (size_t a = 0; a < postCount && examined < budget; a += static_cast<size_t>(stride)) {
      const int anchor = static_cast<int>(a);
      forEachNeighbourCell(grid.cellOf(anchor), [&](long long n) {
        forEachRun(n, [&](const int* b, const int* e) {
          if (examined >= budget) return;
          ++examined;
          const double g = groundDistance(anchor, *b);
          if (g < 0) return;
          for (const int* y = b; y != e && examined < budget; ++y, ++examined)
            slopes.push_back(slope(anchor, *y, g));
        });
      });
    }
  }

 private:
  const ElevationPoint* p;
  double gsd;
  PostGrid grid;
  long long rows, columns;

  // Ground distance in metres of two posts, or -1 when the pair does not
  // count (co-located, or farther than 60 m).
  double groundDistance(int i, int j) const {
    const double dr = static_cast<double>(p[i].row) - p[j].row;
    const double dc = static_cast<double>(p[i].column) - p[j].column;
    if (dr == 0 && dc == 0) return -1;
    const double g = std::sqrt(dr * dr + dc * dc) * gsd;
    return g > 0 && g <= MAX_PAIR_DISTANCE_M ? g : -1;
  }
  double slope(int i, int j, double g) const {
    return std::fabs(p[i].elevation / 10 - p[j].elevation / 10) / g;
  }

  template <class Visit>
  void forEachRun(long long cell, Visit visit) const {
    const int* end = grid.cellEnd(cell);
    for (const int* b = grid.cellBegin(cell); b != end;) {
      const int* e = b + 1;
      while (e != end && p[*e].row == p[*b].row && p[*e].column == p[*b].column) ++e;
      visit(b, e);
      b = e;
    }
  }
  template <class Visit>
  void forEachNeighbourCell(long long cell, Visit visit) const {
    const long long cy = cell / columns, cx = cell % columns;
    for (long long y = std::max(cy - 1, 0LL); y <= std::min(cy + 1, rows - 1); ++y)
      for (long long x = std::max(cx - 1, 0LL); x <= std::min(cx + 1, columns - 1); ++x)
        visit(y * columns + x);
  }
};

// The k-th smallest with k = round(0.9 n) (index k - 1); 0 when k is 0.
double percentile90(std::vector<double>& slopes) {
  const double k = std::trunc(0.9 * static_cast<double>(slopes.size()) + 0.5);
  if (k < 1) return 0;
  const size_t target = static_cast<size_t>(k) - 1;
  std::nth_element(slopes.begin(), slopes.begin() + static_cast<long>(target), slopes.end());
  return slopes[target];
}

}  // namespace

const PostGrid& ElevationSegmentData::postIndex() const {
  if (!index.grid || !index.grid->indexes(points))
    index.grid = std::make_shared<const PostGrid>(points, lookupCellSize(points));
  return *index.grid;
}

double ElevationSegmentData::computeSlope90(double gsd) {
  if (!(gsd > 0) || points.size() < 2) return 0;
  const SlopePairs pairs(points, gsd);

  const long long work = pairs.exactWork();
  const long long exactBudget =
      EXACT_CANDIDATE_BUDGET + EXACT_CANDIDATES_PER_POST * static_cast<long long>(points.size());
  if (work > exactBudget) {
    std::vector<double> slopes;
    // Each sampled post meets about 2 work / n candidates.
    const long long stride = (2 * work + SAMPLE_CANDIDATE_BUDGET - 1) / SAMPLE_CANDIDATE_BUDGET;
    pairs.sample(points.size(), stride, SAMPLE_CANDIDATE_BUDGET, slopes);
    return percentile90(slopes);
  }

  // Every pair: hold the slopes and select.
  std::vector<double> slopes;
  bool overflow = false;
  size_t n = 0;
  pairs.forEachPair([&](double s) {
    ++n;
    if (overflow) return;
    if (slopes.size() >= DIRECT_SELECTION_LIMIT) {
      overflow = true;
      std::vector<double>().swap(slopes);
      return;
    }
    slopes.push_back(s);
  });
  if (!overflow) return percentile90(slopes);

  // Too many to hold: count by bucket, then keep only the target's bucket.
  const size_t k = static_cast<size_t>(round(0.9 * static_cast<double>(n)));
  size_t target = k - 1;
  std::vector<uint64_t> histogram(size_t(1) << HISTOGRAM_BITS, 0);
  pairs.forEachPair([&](double s) { ++histogram[bucketOf(s)]; });
  uint32_t bucket = 0;
  for (;; ++bucket) {
    if (target < histogram[bucket]) break;
    target -= histogram[bucket];
  }
  std::vector<uint64_t>().swap(histogram);
  pairs.forEachPair([&](double s) {
    if (bucketOf(s) == bucket) slopes.push_back(s);
  });
  std::nth_element(slopes.begin(), slopes.begin() + static_cast<long>(target), slopes.end());
  return slopes[target];
}

void ElevationSegmentData::saveSlopeSorted(std::vector<double>& slopes, double slope) {
  slopes.insert(std::upper_bound(slopes.begin(), slopes.end(), slope), slope);
}

double ElevationSegmentData::round(double x) {
  return x >= 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5);
}

// Starts from 65535 and takes the minimum of the integer parts of the first
// postCount elevations (65535 when postCount <= 0); -32768 is returned as it
// is, any other negative minimum less 1. Nothing in the library calls it.
int ElevationSegmentData::calcBaseElevation() {
  int lowest = 65535;
  if (postCount <= 0) return lowest;
  const size_t limit = std::min(points.size(), static_cast<size_t>(postCount));
  for (size_t i = 0; i < limit; ++i)
    lowest = std::min(lowest, static_cast<int>(points[i].elevation));
  if (lowest == -32768) return lowest;
  return lowest < 0 ? lowest - 1 : lowest;
}
