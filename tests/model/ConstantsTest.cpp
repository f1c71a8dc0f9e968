#include <gtest/gtest.h>

#include "geodesy/CommonModel.h"
#include "geodesy/Geoid.h"
#include "internal/Constants.h"
#include "model/TAV.h"

// The public classes state their constants in their own headers; each must
// be the one value of the internal constants (checked when compiling).
namespace exact = zel::internal;

static_assert(exact::RADIANS_PER_DEGREE == 0.017453292519943295, "pi/180");
static_assert(exact::DEGREES_PER_RADIAN == 57.29577951308232, "180/pi");
static_assert(exact::WGS84_F == 0.0033528106647474805, "WGS 84 f");

static_assert(TAV::SEMI_MAJOR_AXIS == exact::WGS84_A_M, "TAV a");
static_assert(TAV::flattening == exact::WGS84_F, "TAV f");
static_assert(TAV::e2 == exact::WGS84_E2, "TAV e2");
static_assert(TAV::M_PER_FT == exact::METRES_PER_FOOT, "TAV foot");
static_assert(TAV::M2FT == exact::FEET_PER_METRE && TAV::FT_PER_M == exact::FEET_PER_METRE,
              "TAV feet per metre");
static_assert(TAV::aFt == exact::WGS84_A_FT, "TAV a in feet");

static_assert(CommonModel::semiMajorAxis == exact::WGS84_A_M, "CommonModel a");
static_assert(CommonModel::flattening == exact::WGS84_F, "CommonModel f");
static_assert(CommonModel::e2 == exact::WGS84_E2, "CommonModel e2");
static_assert(CommonModel::aFt == exact::WGS84_A_FT, "CommonModel a in feet");
static_assert(CommonModel::M2FT == exact::FEET_PER_METRE, "CommonModel feet per metre");
static_assert(CommonModel::FT2M == exact::METRES_PER_FOOT, "CommonModel foot");

static_assert(zel::Geoid::CONST_A == exact::WGS84_A_M, "Geoid a");
static_assert(zel::Geoid::CONST_F == exact::WGS84_F, "Geoid f");

// Deliberately less exact: CommonModel's eight-decimal pi and Geoid's
// thirteen-decimal pi (see their headers).
static_assert(CommonModel::PI != exact::PI && zel::Geoid::PI != exact::PI, "kept as published");

TEST(Constants, SemiMinorAxesFollowFromTheDefiningValues) {
  EXPECT_EQ(TAV::SEMI_MINOR_AXIS, exact::WGS84_B_M);
  EXPECT_EQ(TAV::bFt, exact::WGS84_B_FT);
  EXPECT_NEAR(exact::WGS84_B_M, 6356752.314245, 1e-6);  // NIMA TR8350.2, table 3.3
}
