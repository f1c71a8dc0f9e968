/*
 * Planar polygon geometry on PixelCoordinate rings, plus a few tests and a bearing on latitude and
 * longitude. Methods taking a DLinkedList or Quad, except orderCoordinates, copy it into a vector
 * with pointsOf and do their work in the unnamed-namespace helpers; every list they return is
 * allocated with new for the caller. The overlap path runs through allIntersections: vertices of
 * each polygon inside the other and edge crossings from intersect are filtered by roundingSlack,
 * deduplicated by trimmed and ordered by convexRing, and coverage compares that ring's area with
 * the first polygon's. orderCoordinates alone changes its argument, removing each node it takes.
 */
#include "Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "../internal/Constants.h"
#include "GeoText.h"

namespace zel {

namespace {

using Points = std::vector<PixelCoordinate>;
using List = DLinkedList<PixelCoordinate>;

// Decimal places samePoint passes to decimalIsEquals for each coordinate when trimmed looks for
// repeated points.
constexpr int EQUALITY_DECIMALS = 8;
using internal::DEGREES_PER_RADIAN;
using internal::PI;
using internal::RADIANS_PER_DEGREE;

// Copies the points in list order; a null list gives an empty vector and nodes whose element is
// null are skipped, so the result can be shorter than the list's count.
Points pointsOf(const List* list) {
  Points out;
  if (!list) return out;
  for (auto* node = list->head; node; node = node->next) {
    if (node->element) out.push_back(*node->element);
  }
  return out;
}

// Corners in ring order, so consecutive entries share an edge and the last closes to the first.
Points pointsOf(const Quad& quad) { return {quad.ul, quad.ur, quad.lr, quad.ll}; }

// The list receives a copy made with new that carries only x and y, so a third coordinate of p is
// not kept.
void append(List* list, const PixelCoordinate& p) { list->add(new PixelCoordinate(p.x, p.y)); }

// Cross product of o->a and o->b: positive when b lies counter-clockwise of a around o with Y up;
// a = (1, 0), o = (0, 0), b = (0, 1) gives 1*1 - 0*0 = 1.
double cross(const PixelCoordinate& a, const PixelCoordinate& o, const PixelCoordinate& b) {
  return (b.y - o.y) * (a.x - o.x) - (a.y - o.y) * (b.x - o.x);
}

double dot(const PixelCoordinate& a, const PixelCoordinate& o, const PixelCoordinate& b) {
  return (b.x - o.x) * (a.x - o.x) + (a.y - o.y) * (b.y - o.y);
}

// atan of the absolute ratio folds every angle into [0, 90]: a true 135 degrees gives 45, a zero
// dot product gives atan(infinity) = 90, and a point coinciding with o gives 0/0 = NaN, which
// sweepAngle relies on.
double angleBetween(const PixelCoordinate& a, const PixelCoordinate& o, const PixelCoordinate& b) {
  return std::atan(std::fabs(cross(a, o, b) / dot(a, o, b))) * 180.0 / PI;
}

// Inside or on the boundary of a convex polygon: the corner cross products
// keep one sign. (Either vertex order is accepted; for a polygon in the
// positive order an outside point always has a negative product, since the
// products sum to twice the polygon's area.)
bool insideConvex(const PixelCoordinate& p, const Points& polygon) {
  const std::size_t n = polygon.size();
  if (n < 3) return false;
  bool negative = false, positive = false;
  for (std::size_t j = 0; j < n; ++j) {
    const double c = cross(p, polygon[j], polygon[(j + 1) % n]);
    negative = negative || c < 0;
    positive = positive || c > 0;
  }
  // A product of zero (the point on an edge's line) sets neither flag, so boundary points pass.
  return !(negative && positive);
}

// insideConvex with room for rounding: a point within `slack` (a distance)
// of an edge's line counts as on it. Edges of zero length are skipped.
bool insideConvexWithin(const PixelCoordinate& p, const Points& polygon, double slack) {
  const std::size_t n = polygon.size();
  if (n < 3) return false;
  bool negative = false, positive = false;
  for (std::size_t j = 0; j < n; ++j) {
    const PixelCoordinate& a = polygon[j];
    const PixelCoordinate& b = polygon[(j + 1) % n];
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    // The negated test also skips a NaN length, so repeated vertices neither decide the side nor
    // divide by zero.
    if (!(length > 0)) continue;
    // Signed distance from p to the line through a and b: for a = (0, 0), b = (2, 0), p = (1, -3)
    // the cross product is 6 and the distance 3.
    const double distance = cross(p, a, b) / length;
    negative = negative || distance < -slack;
    positive = positive || distance > slack;
  }
  return !(negative && positive);
}

// The rounding room of points computed from the vertices of p and q: a
// few hundred units in the last place of the largest coordinate.
double roundingSlack(const Points& p, const Points& q) {
  // Starting from 1 keeps the slack at 1e-12 or more near the origin; a largest coordinate of 5e6
  // gives 5e-6.
  double largest = 1.0;
  for (const Points* polygon : {&p, &q}) {
    for (const PixelCoordinate& v : *polygon) {
      largest = std::max({largest, std::fabs(v.x), std::fabs(v.y)});
    }
  }
  return 1e-12 * largest;
}

// Shoelace sum, positive for a counter-clockwise ring with Y up: the unit square (0,0), (1,0),
// (1,1), (0,1) sums to 2 and gives 1.
double ringArea(const Points& polygon) {
  const std::size_t n = polygon.size();
  if (n < 3) return 0.0;
  double twice = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const PixelCoordinate& a = polygon[i];
    const PixelCoordinate& b = polygon[(i + 1) % n];
    twice += a.x * b.y - b.x * a.y;
  }
  return twice / 2.0;
}

bool samePoint(const PixelCoordinate& a, const PixelCoordinate& b) {
  return decimalIsEquals(a.x, b.x, EQUALITY_DECIMALS) &&
         decimalIsEquals(a.y, b.y, EQUALITY_DECIMALS);
}

// The sweep angle of v seen from d, degrees in [0, 360).
double sweepAngle(const PixelCoordinate& d, const PixelCoordinate& v) {
  // u lies one unit left of d, so angles run clockwise with Y up from -x: west 0, north 90, east
  // 180, south 270.
  const PixelCoordinate u(d.x - 1.0, d.y);
  const double a = angleBetween(u, d, v);
  if (std::isnan(a)) return 0.0;  // v coincides with d: take it next
  // Each quadrant is restored from the signs of the offsets: v = d + (1, 1) folds to 45 and sweeps
  // 135, d + (1, -1) sweeps 225, d + (-1, -1) sweeps 315.
  if (v.y > d.y && v.x <= d.x) return a;
  if (v.y > d.y && v.x > d.x) return 180.0 - a;
  // Same row to the right: the true 180 folds to 0. Straight down takes the next branch as 180 +
  // 90; the same row to the left falls through to 0.
  if (a == 0.0 && v.x > d.x) return 180.0;
  if (v.y < d.y && v.x >= d.x) return 180.0 + a;
  if (v.y < d.y && v.x < d.x) return 360.0 - a;
  return a;
}

// The line through a and b as y = slope * x + intercept (a and b not on a
// vertical line).
struct Line {
  double slope;
  double intercept;
  double at(double x) const { return slope * x + intercept; }
};

Line lineThrough(const PixelCoordinate& a, const PixelCoordinate& b) {
  // A vertical pair divides by zero, so intersect calls this only when x differs. For a = (0, 1),
  // b = (2, 5) the slope is 2 and the intercept 1.
  const double slope = (b.y - a.y) / (b.x - a.x);
  return {slope, a.y - a.x * slope};
}

// getIntersections on values, appending to `out`.
void intersect(const PixelCoordinate& p1, const PixelCoordinate& p2, const PixelCoordinate& q1,
               const PixelCoordinate& q2, double tolerance, List* out) {
  // A negative tolerance selects Geometry::DEFAULT_TOLERANCE.
  if (tolerance < 0) tolerance = Geometry::DEFAULT_TOLERANCE;
  const bool pVertical = p1.x == p2.x;
  const bool qVertical = q1.x == q2.x;
  bool collinear = false;
  PixelCoordinate candidate;
  // Two vertical segments meet only when they share x, and then lie on one line; the collinear
  // branch decides which endpoints count.
  if (pVertical && qVertical) {
    if (p1.x != q1.x) return;
    collinear = true;
  } else if (pVertical) {
    candidate = PixelCoordinate(p1.x, lineThrough(q1, q2).at(p1.x));
  } else if (qVertical) {
    candidate = PixelCoordinate(q1.x, lineThrough(p1, p2).at(q1.x));
  } else {
    const Line p = lineThrough(p1, p2);
    const Line q = lineThrough(q1, q2);
    // Equal slopes are parallel: distinct intercepts never meet, equal ones lie on one line.
    if (p.slope == q.slope) {
      if (p.intercept != q.intercept) return;
      collinear = true;
    } else {
      // y = 2x + 1 and y = -x + 4 give x = (4 - 1) / (2 + 1) = 1, y = 3.
      const double x = (q.intercept - p.intercept) / (p.slope - q.slope);
      candidate = PixelCoordinate(x, p.at(x));
    }
  }

  if (collinear) {
    // For points on one line, lying on a segment is lying in its bounding box; at most two overlap
    // endpoints are added, those of p first.
    auto within = [](const PixelCoordinate& v, const PixelCoordinate& a, const PixelCoordinate& b) {
      return v.x >= std::min(a.x, b.x) && v.x <= std::max(a.x, b.x) && v.y >= std::min(a.y, b.y) &&
             v.y <= std::max(a.y, b.y);
    };
    int found = 0;
    for (const PixelCoordinate* v : {&p1, &p2}) {
      if (found < 2 && within(*v, q1, q2)) append(out, *v), ++found;
    }
    for (const PixelCoordinate* v : {&q1, &q2}) {
      if (found < 2 && within(*v, p1, p2)) append(out, *v), ++found;
    }
    return;
  }

  // Differences smaller than the tolerance count as zero, so a candidate just past an endpoint
  // still lies on the segment.
  auto z = [tolerance](double v) { return std::fabs(v) < tolerance ? 0.0 : v; };
  const PixelCoordinate& c = candidate;
  // A negative product puts the candidate outside a segment's span on that axis: p1.x = 0, p2.x =
  // 2, c.x = 3 gives (3 - 2) * (0 - 3) = -3 and is rejected; c.x = 1 gives 1 and passes.
  if (z(c.x - p2.x) * z(p1.x - c.x) < 0 || z(c.x - q2.x) * z(q1.x - c.x) < 0 ||
      z(c.y - p2.y) * z(p1.y - c.y) < 0 || z(c.y - q2.y) * z(q1.y - c.y) < 0) {
    return;
  }
  // A NaN candidate (degenerate segments) passes the comparisons above.
  if (std::isnan(c.x) || std::isnan(c.y)) return;
  append(out, c);
}

// Each point is kept at its first appearance and later ones equal by samePoint are dropped; the
// scan of kept points is quadratic in the count.
List* trimmed(const Points& points) {
  List* out = new List();
  if (points.size() < 2) return out;
  Points kept;
  for (const PixelCoordinate& p : points) {
    if (std::none_of(kept.begin(), kept.end(),
                     [&p](const PixelCoordinate& k) { return samePoint(k, p); })) {
      kept.push_back(p);
      append(out, p);
    }
  }
  return out;
}

// The convex hull of `points` in the order orderCoordinates gives the
// vertices of a convex polygon: clockwise with Y up, from the lowest point
// (the largest X among the lowest). Points on an edge or inside are left out.
// The common polygon of two convex polygons is convex, and its collected
// vertices are on its boundary up to rounding; ordering them as a hull keeps
// near-coincident vertices (two copies of one footprint with floating-point
// noise) from making the ring cross itself.
Points convexRing(Points points) {
  const std::size_t n = points.size();
  // Fewer than three points are returned as they came, unordered.
  if (n < 3) return points;
  std::sort(points.begin(), points.end(), [](const PixelCoordinate& a, const PixelCoordinate& b) {
    return a.x < b.x || (a.x == b.x && a.y < b.y);
  });
  // Andrew's monotone chain: the lower, then the upper hull, counter-clockwise.
  Points hull(2 * n);
  std::size_t k = 0;
  auto turnsLeft = [](const PixelCoordinate& o, const PixelCoordinate& a,
                      const PixelCoordinate& b) {
    // Strictly greater, so collinear points are popped; this is what leaves edge points out.
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x) > 0;
  };
  for (std::size_t i = 0; i < n; ++i) {
    while (k >= 2 && !turnsLeft(hull[k - 2], hull[k - 1], points[i])) --k;
    hull[k++] = points[i];
  }
  // lower keeps the upper chain from popping into the lower one; it starts at points[n - 2]
  // because the lower chain already ends at points[n - 1].
  for (std::size_t i = n - 1, lower = k + 1; i > 0; --i) {
    while (k >= lower && !turnsLeft(hull[k - 2], hull[k - 1], points[i - 1])) --k;
    hull[k++] = points[i - 1];
  }
  hull.resize(k - 1);  // the first point closes the ring
  // Reversing makes the hull clockwise and the rotation starts it at the lowest point: the square
  // (0,0), (1,0), (1,1), (0,1) comes out as (1,0), (0,0), (0,1), (1,1).
  std::reverse(hull.begin(), hull.end());
  const auto start = std::min_element(hull.begin(), hull.end(),
                                      [](const PixelCoordinate& a, const PixelCoordinate& b) {
                                        return a.y < b.y || (a.y == b.y && a.x > b.x);
                                      });
  std::rotate(hull.begin(), start, hull.end());
  return hull;
}

List* allIntersections(const Points& p, const Points& q, double tolerance) {
  if (p.empty() || q.empty()) return new List();
  List collected;
  for (const PixelCoordinate& v : p) {
    if (insideConvex(v, q)) append(&collected, v);
  }
  for (const PixelCoordinate& v : q) {
    if (insideConvex(v, p)) append(&collected, v);
  }
  for (std::size_t i = 0; i < p.size(); ++i) {
    const PixelCoordinate& p1 = p[i];
    // Each edge of p runs from a vertex back to the one before it, which still meets every edge
    // exactly once.
    const PixelCoordinate& p2 = p[(i + p.size() - 1) % p.size()];
    for (std::size_t j = 0; j < q.size(); ++j) {
      intersect(p1, p2, q[j], q[(j + 1) % q.size()], tolerance, &collected);
    }
  }
  // Crossings accepted by the segment tolerance can lie just outside the
  // common polygon (near-parallel edges of nearly coincident polygons); only
  // points inside both, up to rounding, are its vertices.
  const double slack = roundingSlack(p, q);
  List inside;
  for (const PixelCoordinate& v : pointsOf(&collected)) {
    if (insideConvexWithin(v, p, slack) && insideConvexWithin(v, q, slack)) append(&inside, v);
  }
  // Duplicates go before ordering, since one corner can arrive as a vertex and again as a
  // crossing.
  List* distinct = trimmed(pointsOf(&inside));
  List* ordered = new List();
  for (const PixelCoordinate& v : convexRing(pointsOf(distinct))) append(ordered, v);
  delete distinct;
  return ordered;
}

// A unit square p and the same square shifted 0.5 in x share area 0.5, giving 0.5. Rings under
// three points, or of zero or NaN area, give 0.
double coverage(const Points& p, const Points& q, double tolerance) {
  if (p.size() < 3 || q.size() < 3) return 0.0;
  const double areaP = std::fabs(ringArea(p));
  const double areaQ = std::fabs(ringArea(q));
  if (!(areaP > 0) || !(areaQ > 0)) return 0.0;
  List* common = allIntersections(p, q, tolerance);
  const double shared = std::fabs(ringArea(pointsOf(common)));
  delete common;
  return std::min(1.0, shared / areaP);
}

int pointInPolygon(double x, double y, const std::vector<double>& xs,
                   const std::vector<double>& ys) {
  // pointInPoly takes non-const pointers; its code below only reads them.
  return Geometry::pointInPoly(x, y, const_cast<double*>(xs.data()), const_cast<double*>(ys.data()),
                               static_cast<int>(xs.size()));
}

}  // namespace

double Geometry::getPolygonArea(DLinkedList<PixelCoordinate>* polygon, bool signedArea) {
  const double area = ringArea(pointsOf(polygon));
  return signedArea ? area : std::fabs(area);
}

double Geometry::crossProduct(PixelCoordinate* a, PixelCoordinate* o, PixelCoordinate* b) {
  // A null argument gives 0 here and in the two methods below.
  return a && o && b ? cross(*a, *o, *b) : 0.0;
}

double Geometry::dotProduct(PixelCoordinate* a, PixelCoordinate* o, PixelCoordinate* b) {
  return a && o && b ? dot(*a, *o, *b) : 0.0;
}

double Geometry::calculateAngle(PixelCoordinate* a, PixelCoordinate* o, PixelCoordinate* b) {
  return a && o && b ? angleBetween(*a, *o, *b) : 0.0;
}

// An array from new[], zero-filled, for the caller to free with delete[]: one slot per node, at
// least one, slot j holding the product at edge j to j + 1. Nodes without a point leave trailing
// zeros; a null p leaves all zeros.
double* Geometry::cornerCrossProduct(PixelCoordinate* p, DLinkedList<PixelCoordinate>* polygon) {
  const Points vertices = pointsOf(polygon);
  const std::size_t slots = std::max<std::size_t>(1, polygon ? std::max(polygon->count, 0) : 0);
  double* out = new double[std::max(slots, vertices.size())]();
  if (!p) return out;
  for (std::size_t j = 0; j < vertices.size(); ++j) {
    out[j] = cross(*p, vertices[j], vertices[(j + 1) % vertices.size()]);
  }
  return out;
}

DLinkedList<PixelCoordinate>* Geometry::getIntersections(PixelCoordinate* p1, PixelCoordinate* p2,
                                                         PixelCoordinate* q1, PixelCoordinate* q2,
                                                         double tolerance) {
  // No point when the segments miss, one at a crossing, up to two for a collinear overlap; empty
  // when any argument is null.
  List* out = new List();
  if (p1 && p2 && q1 && q2) intersect(*p1, *p2, *q1, *q2, tolerance, out);
  return out;
}

DLinkedList<PixelCoordinate>* Geometry::trimCoordinates(DLinkedList<PixelCoordinate>* list) {
  return trimmed(pointsOf(list));
}

// Greedy walk from the lowest point (largest x among the lowest), each step taking the remaining
// point of smallest sweepAngle, the first in list order on ties. The argument is consumed, except
// with fewer than two nodes, when it stays untouched and the result is empty. From (1,0), (0,0)
// sweeps 0, (0,1) 45, (1,1) 90, so the square comes out (1,0), (0,0), (0,1), (1,1).
DLinkedList<PixelCoordinate>* Geometry::orderCoordinates(DLinkedList<PixelCoordinate>* list) {
  List* out = new List();
  if (!list || list->count < 2) return out;
  // Nodes without a point are dropped first.
  for (auto* node = list->head; node;) {
    auto* next = node->next;
    if (!node->element) list->remove(node);
    node = next;
  }
  if (!list->head) return out;

  List::Node* start = list->head;
  for (auto* node = list->head->next; node; node = node->next) {
    const PixelCoordinate& v = *node->element;
    const PixelCoordinate& s = *start->element;
    if (v.y < s.y || (v.y == s.y && v.x > s.x)) start = node;
  }
  PixelCoordinate current = *start->element;
  append(out, current);
  list->remove(start);

  while (list->head) {
    List::Node* best = list->head;
    double bestAngle = sweepAngle(current, *best->element);
    for (auto* node = list->head->next; node; node = node->next) {
      const double angle = sweepAngle(current, *node->element);
      if (angle < bestAngle) {
        best = node;
        bestAngle = angle;
      }
    }
    current = *best->element;
    append(out, current);
    list->remove(best);
  }
  return out;
}

DLinkedList<PixelCoordinate>* Geometry::getAllIntersections(DLinkedList<PixelCoordinate>* p,
                                                            DLinkedList<PixelCoordinate>* q,
                                                            double tolerance) {
  return allIntersections(pointsOf(p), pointsOf(q), tolerance);
}

DLinkedList<PixelCoordinate>* Geometry::getAllIntersections(Quad p, Quad q, double tolerance) {
  return allIntersections(pointsOf(p), pointsOf(q), tolerance);
}

// The result is a fraction in [0, 1], not a value out of 100.
double Geometry::getPercentCoverage(DLinkedList<PixelCoordinate>* p,
                                    DLinkedList<PixelCoordinate>* q, double tolerance) {
  return coverage(pointsOf(p), pointsOf(q), tolerance);
}

double Geometry::getPercentCoverage(Quad p, Quad q, double tolerance) {
  return coverage(pointsOf(p), pointsOf(q), tolerance);
}

DLinkedList<PixelCoordinate>* Geometry::getAllPolyLineIntersections(
    DLinkedList<PixelCoordinate>* polygon, DLinkedList<PixelCoordinate>* polyline,
    double tolerance) {
  // Polyline vertices inside the polygon by the convex test, plus crossings of each polyline
  // segment with every polygon edge, deduplicated but not ordered along the line.
  const Points area = pointsOf(polygon);
  const Points line = pointsOf(polyline);
  if (area.empty() || line.empty()) return new List();
  List collected;
  for (std::size_t j = 0; j < line.size(); ++j) {
    if (insideConvex(line[j], area)) append(&collected, line[j]);
    if (j + 1 == line.size()) break;
    for (std::size_t i = 0; i < area.size(); ++i) {
      intersect(line[j], line[j + 1], area[i], area[(i + area.size() - 1) % area.size()], tolerance,
                &collected);
    }
  }
  return trimmed(pointsOf(&collected));
}

int Geometry::pointInPoly(double x, double y, double* xs, double* ys, int n) {
  // Even-odd ray cast toward +x, 1 inside and 0 outside. A horizontal edge never passes the
  // half-open y test, so the division never sees zero. For the unit square and (0.5, 0.5) only the
  // edge at x = 1 is crossed, giving 1.
  if (n <= 0 || !xs || !ys) return 0;
  int crossings = 0;
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    if (((y >= ys[i] && y < ys[j]) || (y < ys[i] && y >= ys[j])) &&
        x < xs[i] + (y - ys[i]) / (ys[j] - ys[i]) * (xs[j] - xs[i])) {
      ++crossings;
    }
  }
  return crossings % 2;
}

int Geometry::isPointInsidePolygon(PixelCoordinate* p, DLinkedList<PixelCoordinate>* polygon) {
  if (!p) return 0;
  std::vector<double> xs, ys;
  for (const PixelCoordinate& v : pointsOf(polygon)) {
    xs.push_back(v.x);
    ys.push_back(v.y);
  }
  return pointInPolygon(p->x, p->y, xs, ys);
}

int Geometry::isPointInsidePolygon(DecimalCoordinate p, std::vector<DecimalCoordinate> polygon) {
  // Longitude serves as x and latitude as y, with no wrap at 180 degrees.
  std::vector<double> xs, ys;
  for (const DecimalCoordinate& v : polygon) {
    xs.push_back(v.lon);
    ys.push_back(v.lat);
  }
  return pointInPolygon(p.lon, p.lat, xs, ys);
}

bool Geometry::isPointInside(PixelCoordinate* p, GeoQuad* quad) {
  if (!p || !quad) return false;
  Points corners;
  for (const DecimalCoordinate& c : {quad->ul, quad->ur, quad->lr, quad->ll}) {
    corners.emplace_back(c.lon, c.lat, c.elev);
  }
  double minLon = std::numeric_limits<double>::max();
  double maxLon = -std::numeric_limits<double>::max();
  for (const PixelCoordinate& c : corners) {
    minLon = std::min(minLon, c.x);
    maxLon = std::max(maxLon, c.x);
  }
  PixelCoordinate point(p->x, p->y);
  // A longitude span over 180 is read as crossing the 180 meridian, and negative longitudes of
  // corners and point move up by 360: corners at 179 and -179 become 179 and 181, and a point at
  // -179.5 becomes 180.5, between them.
  if (maxLon - minLon > 180.0) {
    for (PixelCoordinate& c : corners) {
      if (c.x < 0) c.x += 360.0;
    }
    if (point.x < 0) point.x += 360.0;
  }
  return insideConvex(point, corners);
}

double Geometry::orientedArea(DecimalCoordinate& a, DecimalCoordinate& b, DecimalCoordinate& c) {
  // Half the cross product of a->b and a->c with longitude as x and latitude as y: positive when c
  // lies left of the line from a to b.
  return ((c.lat - a.lat) * (b.lon - a.lon) - (b.lat - a.lat) * (c.lon - a.lon)) / 2.0;
}

bool Geometry::doLineSegmentsIntersect(DecimalCoordinate& p1, DecimalCoordinate& p2,
                                       DecimalCoordinate& q1, DecimalCoordinate& q2) {
  // Each segment's ends must lie on opposite sides of the other's line; a zero product counts, so
  // touching segments intersect.
  return orientedArea(q1, p1, p2) * orientedArea(q2, p1, p2) <= 0 &&
         orientedArea(p2, q1, q2) * orientedArea(p1, q1, q2) <= 0;
}

void Geometry::getMBR(const std::vector<DecimalCoordinate>& polygon,
                      std::vector<DecimalCoordinate>& out) {
  // Appends rather than replaces, so out should start empty for doesOverlap's indices 1
  // (north-east) and 3 (south-west).
  if (polygon.empty()) return;
  double minLat = polygon[0].lat, maxLat = minLat, minLon = polygon[0].lon, maxLon = minLon;
  for (const DecimalCoordinate& c : polygon) {
    minLat = std::min(minLat, c.lat);
    maxLat = std::max(maxLat, c.lat);
    minLon = std::min(minLon, c.lon);
    maxLon = std::max(maxLon, c.lon);
  }
  out.emplace_back(maxLat, minLon);
  out.emplace_back(maxLat, maxLon);
  out.emplace_back(minLat, maxLon);
  out.emplace_back(minLat, minLon);
}

bool Geometry::doesOverlap(const std::vector<DecimalCoordinate>& box1,
                           const std::vector<DecimalCoordinate>& box2) {
  // at() throws std::out_of_range for a box of under four corners. The intervals are closed, so
  // boxes that only touch overlap.
  const DecimalCoordinate& northEast1 = box1.at(1);
  const DecimalCoordinate& southWest1 = box1.at(3);
  const DecimalCoordinate& northEast2 = box2.at(1);
  const DecimalCoordinate& southWest2 = box2.at(3);
  return std::max(southWest1.lon, southWest2.lon) <= std::min(northEast1.lon, northEast2.lon) &&
         std::max(southWest1.lat, southWest2.lat) <= std::min(northEast1.lat, northEast2.lat);
}

bool Geometry::polygonsIntersecting(std::vector<DecimalCoordinate>& p,
                                    std::vector<DecimalCoordinate>& q) {
  if (p.empty() || q.empty()) return false;
  std::vector<DecimalCoordinate> boxP, boxQ;
  getMBR(p, boxP);
  getMBR(q, boxQ);
  if (!doesOverlap(boxP, boxQ)) return false;
  for (std::size_t i = 0; i < p.size(); ++i) {
    for (std::size_t j = 0; j < q.size(); ++j) {
      if (doLineSegmentsIntersect(p[i], p[(i + 1) % p.size()], q[j], q[(j + 1) % q.size()])) {
        return true;
      }
    }
  }
  // With no edges crossing, the polygons meet only if one lies wholly inside the other, which one
  // vertex of each decides.
  return isPointInsidePolygon(p[0], q) == 1 || isPointInsidePolygon(q[0], p) == 1;
}

double Geometry::getBearing(DecimalCoordinate from, DecimalCoordinate to) {
  // Initial great-circle bearing on a sphere, degrees from north toward east in [-180, 180]: from
  // (0, 0) to (0, 1) it is atan2(sin 1 degree, 0) = 90.
  const double phi1 = from.lat * RADIANS_PER_DEGREE;
  const double phi2 = to.lat * RADIANS_PER_DEGREE;
  const double deltaLambda = (to.lon - from.lon) * RADIANS_PER_DEGREE;
  return std::atan2(std::sin(deltaLambda) * std::cos(phi2),
                    std::cos(phi1) * std::sin(phi2) -
                        std::sin(phi1) * std::cos(phi2) * std::cos(deltaLambda)) *
         DEGREES_PER_RADIAN;
}

}  // namespace zel
