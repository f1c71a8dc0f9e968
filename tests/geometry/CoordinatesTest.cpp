/*
 * Unit tests for the coordinate value types, their conversions, the linked list's bounds and
 * cursor, and the text helpers for formatting, comparing and tokenising. Each test builds its
 * values inline and checks exact results. The last test covers only the two extreme cases of the
 * distance formula; the general cases are in the geodesic table test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/DLinkedList.h"
#include "geometry/DecimalCoordinate.h"
#include "geometry/ErrorCoordinate.h"
#include "geometry/GeoQuad.h"
#include "geometry/GeoText.h"
#include "geometry/RegCoord.h"

using namespace zel;

// The index passed to toXMLString picks the field: 0 gives longitude, 1 latitude and 2 elevation,
// each with six decimals. Any other index gives an empty string. An ErrorCoordinate built from
// three values still reports CE and LE as zero.
TEST(DecimalCoordinate, ConstructedLatitudeFirstAndPrintedWithSixDecimals) {
  DecimalCoordinate c(10, 20);
  EXPECT_EQ(c.lat, 10);
  EXPECT_EQ(c.lon, 20);
  EXPECT_EQ(c.elev, 0);
  EXPECT_EQ(c.toXMLString(0), "20.000000");
  EXPECT_EQ(DecimalCoordinate(12.5, -3.25, -0.5).toXMLString(1), "12.500000");
  EXPECT_EQ(DecimalCoordinate(12.5, -3.25, -0.5).toXMLString(2), "-0.500000");
  EXPECT_EQ(c.toXMLString(3), "");
  ErrorCoordinate e(1, 2, 3);
  EXPECT_EQ(e.getCE(), 0);
  EXPECT_EQ(e.getLE(), 0);
}

TEST(GeoQuad, CornersAndConversions) {
  GeoQuad q(1, 2, 3, 4, 5, 6, 7, 8);
  EXPECT_EQ(q.getUL().lat, 1);
  EXPECT_EQ(q.getUL().lon, 2);
  EXPECT_EQ(q.getLL().lat, 7);
  // toQuad maps longitude to x and latitude to y, so the UL corner at latitude 1, longitude 2
  // becomes x = 2, y = 1.
  Quad p = q.toQuad();
  EXPECT_EQ(p.getUL().x, 2);
  EXPECT_EQ(p.getUL().y, 1);
  EXPECT_EQ(p.getLR().x, 6);
  auto v = q.toGeoVector();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[GeoQuad::UR_IND].lat, 3);
}

// With a null coordinate the getters read 0 and setLat has no effect. After setCoord, the getters
// read the new coordinate.
TEST(RegCoord, NullCoordinateReadsZeroAndIgnoresSetters) {
  RegCoord r(nullptr);
  EXPECT_EQ(r.getLat(), 0);
  r.setLat(5);
  EXPECT_EQ(r.getLat(), 0);
  r.setCoord(new DecimalCoordinate(1, 2));
  EXPECT_EQ(r.getLon(), 2);
}

TEST(DLinkedList, GetOutOfRangeAndCursorStaysOnLast) {
  DLinkedList<int> list;
  EXPECT_EQ(list.next(), nullptr);
  for (int i = 0; i < 3; ++i) list.add(new int(i));
  EXPECT_EQ(list.get(-1), nullptr);
  EXPECT_EQ(list.get(list.size()), nullptr);
  EXPECT_EQ(*list.get(2), 2);
  list.reset();
  std::vector<int> seen;
  // The loop runs size + 1 times. Once the cursor is on the last node, next() keeps returning that
  // element, so the fourth call repeats 2.
  for (int i = 0; i <= list.size(); ++i) seen.push_back(*list.next());
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 2}));
}

TEST(GeoText, FormatsComparesAndTokenises) {
  // The second argument is the field width and the third the decimals, so -1.5 at width 8 gains
  // two leading spaces. nextToken splits on spaces only: the newline stays inside "bc\nd", and at
  // the end of input the token comes back empty.
  EXPECT_EQ(geoDouble2string(3.14159, 3, 2), "3.14");
  EXPECT_EQ(geoDouble2string(-1.5, 8, 3), "  -1.500");
  EXPECT_TRUE(decimalIsEquals(0.1 + 0.2, 0.3, 8));
  EXPECT_TRUE(decimalIsEquals(1.0000001, 1.0, 6));
  EXPECT_FALSE(decimalIsEquals(1.00001, 1.0, 6));
  std::istringstream in("  a  bc\nd ");
  std::string token;
  nextToken(in, token);
  EXPECT_EQ(token, "a");
  nextToken(in, token);
  EXPECT_EQ(token, "bc\nd");
  nextToken(in, token);
  EXPECT_EQ(token, "");
}

// The GeodSolve table (GeodesicTableTest.cpp) holds the general cases; here
// the two ends of the formula: equal points and a start on the pole
// (echo "90 0 89 0" | GeodSolve -i -p 6: 111693.864914).
TEST(DecimalCoordinate, DistanceOfEqualPointsAndFromThePole) {
  // Identical points give exactly zero, not merely a near value.
  EXPECT_EQ(DecimalCoordinate::distance(12, 34, 12, 34), 0.0);
  EXPECT_NEAR(DecimalCoordinate::distance(90, 0, 89, 0), 111693.864914, 0.001);
}
