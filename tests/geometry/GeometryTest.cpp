/*
 * Tests the Geometry helpers on pixel and geographic points: signed polygon area, cross and dot
 * products, segment intersections, trimming and ordering of points, common polygon and coverage of
 * overlapping shapes, point-in-polygon rules, geographic polygon overlap and bearings. It also
 * tests how VectorData holds its registration list. Small helpers build owned pixel lists from (x,
 * y) pairs and turn the lists that Geometry returns back into plain vectors, so each check
 * compares values. A Sutherland-Hodgman clip with shoelace areas gives an independent reference
 * for random, nearly identical quads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "geometry/GeoText.h"
#include "geometry/Geometry.h"
#include "geometry/VectorData.h"

using namespace zel;

namespace {

using XY = std::vector<std::pair<double, double>>;
using PixelList = std::unique_ptr<DLinkedList<PixelCoordinate>>;

// Returned as a unique_ptr, so the list is freed even when an assertion ends the test early.
PixelList pixels(const XY& xy) {
  PixelList list(new DLinkedList<PixelCoordinate>());
  for (auto [x, y] : xy) list->add(new PixelCoordinate(x, y));
  return list;
}

// Copies x and y in index order, then deletes the list, taking ownership of lists returned by
// Geometry calls. Passing it a list still held by a PixelList would delete that list twice.
XY values(DLinkedList<PixelCoordinate>* list) {
  XY out;
  for (int i = 0; i < list->size(); ++i) out.emplace_back(list->get(i)->x, list->get(i)->y);
  delete list;
  return out;
}

// The first two pairs are segment p and the last two are segment q. The default tolerance of -1 is
// forwarded unchanged; the tests below show it accepts a crossing 5e-8 past an end but not one
// 1e-3 past.
XY intersections(XY s, double tolerance = -1) {
  PixelCoordinate p1(s[0].first, s[0].second), p2(s[1].first, s[1].second);
  PixelCoordinate q1(s[2].first, s[2].second), q2(s[3].first, s[3].second);
  return values(Geometry::getIntersections(&p1, &p2, &q1, &q2, tolerance));
}

// The pairs are written as (lon, lat), like (x, y), but DecimalCoordinate takes latitude first, so
// the order is swapped here.
std::vector<DecimalCoordinate> lonLat(const XY& points) {
  std::vector<DecimalCoordinate> out;
  for (auto [lon, lat] : points) out.emplace_back(lat, lon);
  return out;
}

}  // namespace

TEST(Geometry, PolygonAreaSignFollowsVertexOrder) {
  // With true the sign is kept. The unit square listed counter-clockwise in y-up axes gives +1,
  // and the reversed order gives -1. With false the absolute value is returned. Two points enclose
  // nothing and give 0, as does a null list.
  EXPECT_EQ(Geometry::getPolygonArea(pixels({{0, 0}, {1, 0}, {1, 1}, {0, 1}}).get(), true), 1);
  EXPECT_EQ(Geometry::getPolygonArea(pixels({{0, 0}, {0, 1}, {1, 1}, {1, 0}}).get(), true), -1);
  EXPECT_EQ(Geometry::getPolygonArea(pixels({{0, 0}, {0, 1}, {1, 1}, {1, 0}}).get(), false), 1);
  EXPECT_EQ(Geometry::getPolygonArea(pixels({{0, 0}, {5, 5}}).get(), false), 0);
  EXPECT_EQ(Geometry::getPolygonArea(nullptr, false), 0);
}

TEST(Geometry, ProductsAndAngles) {
  PixelCoordinate o(1, 1), a(3, 1), b(1, 4), c(3, 3);
  // The middle argument is the shared vertex: (a - o) = (2, 0) and (b - o) = (0, 3), so the cross
  // product is 2·3 - 0·0 = 6 and the dot product is 0. calculateAngle returns degrees.
  EXPECT_EQ(Geometry::crossProduct(&a, &o, &b), 6);  // (4-1)(3-1) - 0
  EXPECT_EQ(Geometry::dotProduct(&a, &o, &b), 0);
  EXPECT_DOUBLE_EQ(Geometry::calculateAngle(&a, &o, &b), 90);
  EXPECT_DOUBLE_EQ(Geometry::calculateAngle(&a, &o, &c), 45);
  auto triangle = pixels({{0, 0}, {0, 4}, {4, 0}});
  PixelCoordinate p(1, 1);
  // One value per corner, returned as a new[] array that the unique_ptr<double[]> frees. All three
  // are positive because p lies on the same side of every edge of the triangle.
  std::unique_ptr<double[]> crosses(Geometry::cornerCrossProduct(&p, triangle.get()));
  EXPECT_EQ(crosses[0], 4);  // (4-0)(1-0) - (1-0)(0-0)
  EXPECT_EQ(crosses[1], 8);  // (0-4)(1-0) - (1-4)(4-0)
  EXPECT_EQ(crosses[2], 4);  // (0-0)(1-4) - (1-0)(0-4)
}

TEST(Geometry, SegmentIntersections) {
  struct Case {
    XY segments;
    XY expected;
  } cases[] = {
      {{{0, 0}, {2, 2}, {0, 2}, {2, 0}}, {{1, 1}}},          // crossing
      {{{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {}},                // collinear, apart
      {{{0, 0}, {2, 0}, {1, 0}, {3, 0}}, {{2, 0}, {1, 0}}},  // collinear overlap
      {{{0, 0}, {2, 0}, {0, 1}, {2, 1}}, {}},                // parallel
      {{{0, 0}, {2, 2}, {3, 0}, {3, 5}}, {}},                // beyond p's end
      {{{1, -1}, {1, 1}, {0, 0}, {2, 0}}, {{1, 0}}},         // vertical p
      {{{0, 0}, {2, 0}, {1, -1}, {1, 1}}, {{1, 0}}},         // vertical q
      {{{0, 0}, {0, 2}, {0, 1}, {0, 5}}, {{0, 2}, {0, 1}}},  // both vertical, overlap
      {{{0, 0}, {0, 2}, {1, 1}, {1, 5}}, {}},                // both vertical, apart
      {{{0, 0}, {4, 4}, {1, 1}, {2, 2}}, {{1, 1}, {2, 2}}},  // one within the other
      {{{0, 0}, {1, 1}, {1, 1}, {2, 0}}, {{1, 1}}},          // touching ends
  };
  // The expected vectors are compared exactly, so order matters. For a collinear overlap the end
  // of p comes before the start of q, and touching ends yield one point.
  for (const Case& c : cases) {
    EXPECT_EQ(intersections(c.segments), c.expected)
        << c.segments[0].first << "," << c.segments[0].second << " " << c.segments[1].first << ","
        << c.segments[1].second;
  }
  // A crossing within the tolerance of a segment's end counts as on it.
  EXPECT_EQ(intersections({{0, 0}, {1, 1}, {1 + 5e-8, 0}, {1 + 5e-8, 2}}).size(), 1u);
  EXPECT_EQ(intersections({{0, 0}, {1, 1}, {1 + 1e-3, 0}, {1 + 1e-3, 2}}).size(), 0u);
  // Passing a tolerance of 1e-2 lets the crossing 1e-3 past p's end count.
  EXPECT_EQ(intersections({{0, 0}, {1, 1}, {1 + 1e-3, 0}, {1 + 1e-3, 2}}, 1e-2).size(), 1u);
  // A zero-length p lying on q gives one point. The same degenerate p lying off q gives none.
  EXPECT_EQ(intersections({{1, 1}, {1, 1}, {1, 1}, {2, 1}}).size(), 1u);  // a point on a segment
  EXPECT_EQ(intersections({{1, 3}, {1, 3}, {0, 1}, {2, 1}}).size(), 0u);
}

TEST(Geometry, TrimAndOrder) {
  // A single point trims to nothing. In the second list, the near copy of (1, 1), 1e-10 away, and
  // the second (2, 2) are dropped, and first occurrences keep their order.
  EXPECT_TRUE(values(Geometry::trimCoordinates(pixels({{1, 1}}).get())).empty());
  EXPECT_EQ(values(Geometry::trimCoordinates(
                pixels({{1, 1}, {2, 2}, {1 + 1e-10, 1}, {2, 2}, {3, 1}}).get())),
            (XY{{1, 1}, {2, 2}, {3, 1}}));

  auto square = pixels({{0, 1}, {1, 1}, {0, 0}, {1, 0}});
  // orderCoordinates moves the nodes out of its input, leaving the input empty with head, tail and
  // cursor all null.
  EXPECT_EQ(values(Geometry::orderCoordinates(square.get())), (XY{{1, 0}, {0, 0}, {0, 1}, {1, 1}}));
  EXPECT_EQ(square->size(), 0);
  EXPECT_EQ(square->head, nullptr);
  EXPECT_EQ(square->tail, nullptr);
  EXPECT_EQ(square->cursor, nullptr);

  auto single = pixels({{4, 4}});
  // A single point yields an empty result and leaves the input list untouched.
  EXPECT_TRUE(values(Geometry::orderCoordinates(single.get())).empty());
  EXPECT_EQ(single->size(), 1);

  // Sweep order around a hexagon given shuffled.
  auto hexagon = pixels({{2, 2}, {0, 1}, {1, 0}, {3, 1}, {1, 2}, {2, 0}});
  // In both expected results the sweep starts at the lowest y, takes the largest x among ties, and
  // runs clockwise in y-up axes. For the hexagon the shoelace sum is -8.
  EXPECT_EQ(values(Geometry::orderCoordinates(hexagon.get())),
            (XY{{2, 0}, {1, 0}, {0, 1}, {1, 2}, {2, 2}, {3, 1}}));
}

TEST(Geometry, CommonPolygonAndCoverage) {
  const Quad unit(0, 0, 1, 0, 1, 1, 0, 1);  // image order: UL, UR, LR, LL with lines down
  // Coverage is the part of the first quad's area that the second covers: identical gives 1,
  // disjoint gives 0, shifted by half a width gives 0.5.
  EXPECT_DOUBLE_EQ(Geometry::getPercentCoverage(unit, unit, -1), 1.0);
  EXPECT_EQ(Geometry::getPercentCoverage(unit, Quad(5, 5, 6, 5, 6, 6, 5, 6), -1), 0.0);
  EXPECT_DOUBLE_EQ(Geometry::getPercentCoverage(unit, Quad(0.5, 0, 1.5, 0, 1.5, 1, 0.5, 1), -1),
                   0.5);

  // Corners of the other square inside: coverage in either vertex order.
  const XY overlapping = {{0.5, 0.5}, {1.5, 0.5}, {1.5, 1.5}, {0.5, 1.5}};
  for (bool reversed : {false, true}) {
    XY square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    XY other = overlapping;
    // Reversing both rings flips their orientation. The common square [0.5, 1] × [0.5, 1] still
    // covers a quarter, and its corners come back in the same order from (1, 0.5).
    if (reversed)
      std::reverse(square.begin(), square.end()), std::reverse(other.begin(), other.end());
    EXPECT_DOUBLE_EQ(Geometry::getPercentCoverage(pixels(square).get(), pixels(other).get(), -1),
                     0.25);
    EXPECT_EQ(values(Geometry::getAllIntersections(pixels(square).get(), pixels(other).get(), -1)),
              (XY{{1, 0.5}, {0.5, 0.5}, {0.5, 1}, {1, 1}}));
  }
  // A small square wholly inside a large one, and the other way round.
  auto big = pixels({{0, 0}, {0, 4}, {4, 4}, {4, 0}});
  auto small = pixels({{1, 1}, {1, 2}, {2, 2}, {2, 1}});
  // Coverage is measured against the first polygon: the 1 × 1 square covers 1/16 of the 4 × 4 one,
  // while the large square covers all of the small one.
  EXPECT_DOUBLE_EQ(Geometry::getPercentCoverage(big.get(), small.get(), -1), 1.0 / 16);
  EXPECT_DOUBLE_EQ(Geometry::getPercentCoverage(small.get(), big.get(), -1), 1.0);
  // A null first polygon, or one of only two points, gives zero coverage. A null polygon also
  // gives an empty intersection list.
  EXPECT_EQ(Geometry::getPercentCoverage(nullptr, big.get(), -1), 0.0);
  EXPECT_EQ(Geometry::getPercentCoverage(pixels({{0, 0}, {1, 1}}).get(), big.get(), -1), 0.0);
  EXPECT_TRUE(values(Geometry::getAllIntersections(nullptr, big.get(), -1)).empty());
}

TEST(Geometry, PolyLineThroughPolygon) {
  auto square = pixels({{0, 0}, {0, 2}, {2, 2}, {2, 0}});
  // The result holds where the line meets the square, in order along the line: entering at x = 0
  // and leaving at x = 2.
  EXPECT_EQ(values(Geometry::getAllPolyLineIntersections(square.get(),
                                                         pixels({{-1, 1}, {3, 1}}).get(), -1)),
            (XY{{0, 1}, {2, 1}}));
  // When the polyline starts inside, its inside start (1, 1) comes first, then the exit (2, 1).
  // The outside vertex (3, 3) is left out.
  EXPECT_EQ(values(Geometry::getAllPolyLineIntersections(
                square.get(), pixels({{1, 1}, {3, 1}, {3, 3}}).get(), -1)),
            (XY{{1, 1}, {2, 1}}));
  EXPECT_TRUE(values(Geometry::getAllPolyLineIntersections(square.get(), nullptr, -1)).empty());
}

TEST(Geometry, PointInPolygonIsHalfOpen) {
  double xs[] = {0, 2, 2, 0}, ys[] = {0, 0, 2, 2};
  // Edges are half-open: a point on the bottom edge y = 0 counts as inside, but one on the top
  // edge y = 2 does not. A count of 0 vertices always gives 0.
  EXPECT_EQ(Geometry::pointInPoly(1, 0, xs, ys, 4), 1);  // bottom edge
  EXPECT_EQ(Geometry::pointInPoly(1, 2, xs, ys, 4), 0);  // top edge
  EXPECT_EQ(Geometry::pointInPoly(1, 1, xs, ys, 4), 1);
  EXPECT_EQ(Geometry::pointInPoly(3, 1, xs, ys, 4), 0);
  EXPECT_EQ(Geometry::pointInPoly(1, 1, xs, ys, 0), 0);
  // A concave polygon (even-odd rule).
  PixelCoordinate inNotch(2, 3), inArm(0.5, 3);
  auto u = pixels({{0, 0}, {4, 0}, {4, 4}, {3, 4}, {3, 1}, {1, 1}, {1, 4}, {0, 4}});
  // The notch between the U's arms lies outside the polygon, while a point within an arm lies
  // inside.
  EXPECT_EQ(Geometry::isPointInsidePolygon(&inNotch, u.get()), 0);
  EXPECT_EQ(Geometry::isPointInsidePolygon(&inArm, u.get()), 1);
  // DecimalCoordinate(1, 0.5) is latitude 1 and longitude 0.5, inside the lon-lat square built by
  // lonLat.
  EXPECT_EQ(Geometry::isPointInsidePolygon(DecimalCoordinate(1, 0.5),
                                           lonLat({{0, 0}, {2, 0}, {2, 2}, {0, 2}})),
            1);
}

TEST(Geometry, PointInsideGeoQuadAcrossTheAntimeridian) {
  GeoQuad across(20, 179, 20, -179, 10, -179, 10, 179);
  // Here the pixel's x is read as longitude and y as latitude. Across the antimeridian, points at
  // both 179.5 and -179.5 fall inside, and longitude 0 falls outside.
  PixelCoordinate east(-179.5, 15), west(179.5, 15), far(0, 15), north(-179.5, 25);
  EXPECT_TRUE(Geometry::isPointInside(&east, &across));
  EXPECT_TRUE(Geometry::isPointInside(&west, &across));
  EXPECT_FALSE(Geometry::isPointInside(&far, &across));
  EXPECT_FALSE(Geometry::isPointInside(&north, &across));
  GeoQuad plain(20, 10, 20, 12, 10, 12, 10, 10);
  PixelCoordinate inside(11, 15), onEdge(10, 15);
  EXPECT_TRUE(Geometry::isPointInside(&inside, &plain));
  // Unlike pointInPoly, a point on the western edge at longitude 10 counts as inside. A null point
  // or a null quad gives false.
  EXPECT_TRUE(Geometry::isPointInside(&onEdge, &plain));
  EXPECT_FALSE(Geometry::isPointInside(nullptr, &plain));
  EXPECT_FALSE(Geometry::isPointInside(&inside, nullptr));
}

TEST(Geometry, GeographicPolygonsIntersecting) {
  auto large = lonLat({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  auto inside = lonLat({{4, 4}, {5, 4}, {5, 5}});
  auto crossing = lonLat({{8, 8}, {12, 8}, {12, 12}, {8, 12}});
  auto apart = lonLat({{20, 20}, {21, 20}, {21, 21}});
  // Boxes overlap but the triangles do not meet.
  auto lower = lonLat({{0, 0}, {10, 0}, {0, 10}});
  auto upper = lonLat({{10, 10}, {10, 6}, {6, 10}});
  std::vector<DecimalCoordinate> none;
  // Containment counts as intersecting in either argument order, and so do crossing edges.
  EXPECT_TRUE(Geometry::polygonsIntersecting(large, inside));
  EXPECT_TRUE(Geometry::polygonsIntersecting(inside, large));
  EXPECT_TRUE(Geometry::polygonsIntersecting(large, crossing));
  EXPECT_FALSE(Geometry::polygonsIntersecting(large, apart));
  // The two triangles' boxes overlap but their shapes do not, so the check goes beyond the boxes.
  EXPECT_FALSE(Geometry::polygonsIntersecting(lower, upper));
  EXPECT_FALSE(Geometry::polygonsIntersecting(large, none));

  std::vector<DecimalCoordinate> box;
  // box[0] holds (max latitude, min longitude) and box[2] holds (min latitude, max longitude). For
  // the crossing square this gives (12, 8) and (8, 12).
  Geometry::getMBR(crossing, box);
  ASSERT_EQ(box.size(), 4u);
  EXPECT_EQ(box[0].lat, 12);
  EXPECT_EQ(box[0].lon, 8);
  EXPECT_EQ(box[2].lat, 8);
  EXPECT_EQ(box[2].lon, 12);
  // An empty input still leaves four entries, whose values are not checked. doesOverlap with an
  // empty second vector throws std::out_of_range.
  Geometry::getMBR(none, box);
  EXPECT_EQ(box.size(), 4u);
  EXPECT_THROW(Geometry::doesOverlap(box, none), std::out_of_range);
}

TEST(Geometry, Bearings) {
  const DecimalCoordinate origin(0, 0);
  // Bearings are in degrees from north: east is 90, west is -90, and south is 180 rather than
  // -180.
  EXPECT_NEAR(Geometry::getBearing(origin, DecimalCoordinate(0, 1)), 90, 1e-12);
  EXPECT_NEAR(Geometry::getBearing(origin, DecimalCoordinate(1, 0)), 0, 1e-12);
  EXPECT_NEAR(Geometry::getBearing(origin, DecimalCoordinate(0, -1)), -90, 1e-12);
  EXPECT_NEAR(Geometry::getBearing(origin, DecimalCoordinate(-1, 0)), 180, 1e-12);
  // Initial azimuths on a sphere from GeographicLib:
  //   echo "60 0 60 90" | GeodSolve -i -e 1 0 -p 12        -> 49.106605350869096
  //   echo "-33.9 18.4 51.5 -0.13" | GeodSolve -i -e 1 0 -p 12 -> -11.426965701656936
  EXPECT_NEAR(Geometry::getBearing(DecimalCoordinate(60, 0), DecimalCoordinate(60, 90)),
              49.106605350869096, 1e-9);
  EXPECT_NEAR(Geometry::getBearing(DecimalCoordinate(-33.9, 18.4), DecimalCoordinate(51.5, -0.13)),
              -11.426965701656936, 1e-9);
}

TEST(VectorData, OwnsItsPointsAndRegistrationList) {
  auto* points = new DLinkedList<DecimalCoordinate>();
  points->add(new DecimalCoordinate(1, 2));
  // The two flags set isConnected and isClosed in that order. No registration list exists until
  // the first one is added.
  VectorData data(points, true, false);
  EXPECT_TRUE(data.isConnected());
  EXPECT_FALSE(data.isClosed());
  EXPECT_EQ(data.regCoords, nullptr);

  data.addRegCoords(new RegCoord(10, 20));
  data.addRegCoords(new RegCoord(11, 21));
  ASSERT_NE(data.regCoords, nullptr);
  EXPECT_EQ(data.regCoords->size(), 2);
  // addRegCoords creates the list on first use and inserts at the front. The cursor stays on the
  // node for (10, 20), so its index moves from 0 to 1.
  EXPECT_EQ(data.regCoords->get(0)->getLat(), 11);  // added at the front
  EXPECT_EQ(data.regCoords->tail->element->getLat(), 10);
  EXPECT_EQ(data.regCoords->cursorIndex, 1);  // the cursor stays on its node
  EXPECT_EQ(data.regCoords->cursor->element->getLat(), 10);

  // A second list replaces the first; its nodes move over.
  auto* replacement = new DLinkedList<RegCoord>();
  replacement->add(new RegCoord(30, 40));
  replacement->add(new RegCoord(31, 41));
  replacement->add(new RegCoord(32, 42));
  // setRegCoords returns 0, and afterwards the list holds the replacement's three points in order.
  // Passing the list it already holds leaves the size at 3.
  EXPECT_EQ(data.setRegCoords(replacement), 0);
  EXPECT_EQ(data.regCoords->size(), 3);
  EXPECT_EQ(data.regCoords->get(2)->getLat(), 32);
  EXPECT_EQ(data.setRegCoords(data.regCoords), 0);  // its own list: nothing changes
  EXPECT_EQ(data.regCoords->size(), 3);

  VectorData empty;
  auto* first = new DLinkedList<RegCoord>();
  first->add(new RegCoord(1, 1));
  empty.setRegCoords(first);
  // With no list yet, the given list pointer itself is adopted. A default-constructed VectorData
  // has null points.
  EXPECT_EQ(empty.regCoords, first);
  EXPECT_EQ(empty.points, nullptr);
}

namespace {

// Sutherland-Hodgman: `subject` clipped by the convex polygon `clip`
// (counter-clockwise), as an independent reference for the common polygon.
XY clipConvex(const XY& subject, const XY& clip) {
  auto side = [](std::pair<double, double> a, std::pair<double, double> b,
                 std::pair<double, double> p) {
    // Positive when p is left of a→b. Because clip runs counter-clockwise, left is inside, and
    // points with side >= 0 are kept.
    return (b.first - a.first) * (p.second - a.second) -
           (b.second - a.second) * (p.first - a.first);
  };
  XY out = subject;
  // Stops early once every point has been clipped away.
  for (std::size_t i = 0; i < clip.size() && !out.empty(); ++i) {
    const auto a = clip[i], b = clip[(i + 1) % clip.size()];
    const XY in = out;
    out.clear();
    for (std::size_t j = 0; j < in.size(); ++j) {
      const auto p = in[j], q = in[(j + 1) % in.size()];
      const double sp = side(a, b, p), sq = side(a, b, q);
      if (sp >= 0) out.push_back(p);
      // A change of sign means edge pq crosses the line through a and b. t is the fraction along
      // p→q where side reaches 0: for sp = 2 and sq = -1, t = 2/3.
      if ((sp >= 0) != (sq >= 0)) {
        const double t = sp / (sp - sq);
        out.emplace_back(p.first + t * (q.first - p.first), p.second + t * (q.second - p.second));
      }
    }
  }
  return out;
}

double shoelace(const XY& ring) {
  double twice = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const auto a = ring[i], b = ring[(i + 1) % ring.size()];
    twice += a.first * b.second - b.first * a.second;
  }
  // The absolute value makes the area independent of ring orientation.
  return std::fabs(twice) / 2;
}

}  // namespace

// The same footprint computed twice differs by floating-point noise: the
// common polygon and the coverage must be those of identical quads.
TEST(Geometry, NearIdenticalQuadsCoverEachOther) {
  // A fixed seed makes any failing trial reproducible from its number.
  std::mt19937 random(18);
  std::uniform_real_distribution<double> unit(0, 1);
  const double pi = std::acos(-1.0);
  for (int trial = 0; trial < 400; ++trial) {
    const double lon = -170 + 340 * unit(random), lat = -70 + 140 * unit(random);
    const double size = 0.1 + unit(random);  // degrees
    XY p, q;
    for (int k = 0; k < 4; ++k) {  // counter-clockwise corners of a convex quad
      // Each angle stays within its own quarter turn, between k + 0.1 and k + 0.9 quarters, so the
      // corners run counter-clockwise around the centre.
      const double angle = (k + 0.1 + 0.8 * unit(random)) * pi / 2;
      const double radius = size * (0.6 + 0.4 * unit(random));
      p.emplace_back(lon + radius * std::cos(angle), lat + radius * std::sin(angle));
      // Each corner of q is p's corner moved by less than 5e-8 in each axis, standing in for
      // floating-point noise.
      q.emplace_back(p.back().first + 1e-7 * (unit(random) - 0.5),
                     p.back().second + 1e-7 * (unit(random) - 0.5));
    }
    const double reference = shoelace(clipConvex(p, q));
    SCOPED_TRACE(::testing::Message() << "trial " << trial);
    EXPECT_NEAR(Geometry::getPercentCoverage(pixels(p).get(), pixels(q).get(), -1),
                reference / shoelace(p), 1e-6);
    const XY common = values(Geometry::getAllIntersections(pixels(p).get(), pixels(q).get(), -1));
    EXPECT_NEAR(shoelace(common) / shoelace(p), reference / shoelace(p), 1e-6);
    // Besides matching the clipped reference, the common polygon must cover p almost wholly,
    // within 1e-6.
    EXPECT_NEAR(shoelace(common) / shoelace(p), 1.0, 1e-6);
  }
}

TEST(Geometry, ValuesEqualAfterRoundingAreEqual) {
  struct Case {
    double a, b;
    int precision;
    bool equal;
  };
  const Case cases[] = {
      {-0.0, 0.0, 8, true},  {0.0, -0.0, 8, true},   {-1e-12, 1e-12, 8, true},
      {-4e-9, 0.0, 8, true}, {-6e-9, 0.0, 8, false}, {1.5, 1.5, 0, true},
      {-0.4, 0.4, 0, true},  {0.1, -0.1, 1, false},  {12.345678901, 12.345678899, 8, true},
  };
  for (const Case& c : cases) {
    // Both values are rounded to the given decimals before comparing: -4e-9 rounds to 0 at 8
    // decimals, but -6e-9 rounds to -1e-8. Likewise 12.345678901 and 12.345678899 both round to
    // 12.34567890, and -0.4 and 0.4 both round to 0 at 0 decimals.
    EXPECT_EQ(decimalIsEquals(c.a, c.b, c.precision), c.equal)
        << c.a << " vs " << c.b << " at " << c.precision;
  }
  // Duplicate vertices at a signed zero are trimmed.
  EXPECT_EQ(values(Geometry::trimCoordinates(pixels({{-0.0, 1}, {0.0, 1}, {1, 0}}).get())).size(),
            2u);
}
