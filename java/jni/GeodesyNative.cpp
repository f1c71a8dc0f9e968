// The native methods of org.vuziza.Geodesy (declared in org.vuziza.Native).
#include <limits>
#include <string>

#include "JniSupport.h"
#include "geodesy/CommonModel.h"
#include "geodesy/MGRS.h"
#include "geodesy/RandomAccessGeoid.h"
#include "geodesy/Resources.h"
#include "geodesy/UTM.h"
#include "internal/Constants.h"

using vuziza_jni::guarded;
using vuziza_jni::newDoubles;

namespace {

// Degrees are turned into radians by multiplying by this and back by dividing, as geodeticToEcef
// and ecefToGeodetic do.
constexpr double RADIANS_PER_DEGREE = zel::internal::RADIANS_PER_DEGREE;
// What the geoid look-ups answer outside their grid.
constexpr double GEOID_NO_VALUE = -999999.0;
// "zzBSSeeeeennnnn": zone, band, square, easting and northing to the metre.
constexpr size_t MGRS_LENGTH = 15;

}  // namespace

extern "C" {

// A geoid reader over the built-in resource is built on every call. On a library failure, guarded
// returns 0 with VuzizaException pending, so the Java side must not read the 0 as an undulation.
JNIEXPORT jdouble JNICALL Java_org_vuziza_Native_geoidUndulation(JNIEnv* env, jclass,
                                                                 jdouble latitude,
                                                                 jdouble longitude) {
  return guarded(env, jdouble{0}, [&] {
    zel::RandomAccessGeoid geoid(zel::Resources::WW15MGH_DAC, zel::Resources::WW15MGH_length);
    const double value = geoid.getUndulation(latitude, longitude);
    // The sentinel is matched exactly and becomes NaN, so a point outside the grid reaches Java as
    // NaN rather than as a huge negative height.
    return value == GEOID_NO_VALUE ? std::numeric_limits<double>::quiet_NaN() : value;
  });
}

// Takes degrees in latitude, longitude order but hands CommonModel radians with longitude first,
// and returns [x, y, z].
JNIEXPORT jdoubleArray JNICALL Java_org_vuziza_Native_geodeticToEcef(JNIEnv* env, jclass,
                                                                     jdouble latitude,
                                                                     jdouble longitude,
                                                                     jdouble height) {
  return guarded(env, jdoubleArray{nullptr}, [&] {
    double x = 0, y = 0, z = 0;
    CommonModel::geodeticToECEF(longitude * RADIANS_PER_DEGREE, latitude * RADIANS_PER_DEGREE,
                                height, true, x, y, z);
    return newDoubles(env, {x, y, z});
  });
}

JNIEXPORT jdoubleArray JNICALL Java_org_vuziza_Native_ecefToGeodetic(JNIEnv* env, jclass,
                                                                     jdouble x, jdouble y,
                                                                     jdouble z) {
  return guarded(env, jdoubleArray{nullptr}, [&] {
    double longitude = 0, latitude = 0, height = 0;
    // The library answers longitude first; the array below puts latitude first, in degrees, to
    // match the argument order of geodeticToEcef.
    CommonModel::ecefTogeodetic(x, y, z, true, longitude, latitude, height);
    return newDoubles(
        env, {latitude / RADIANS_PER_DEGREE, longitude / RADIANS_PER_DEGREE, height});
  });
}

// Returns [zone, band letter, easting, northing]; the letter travels as its character code, so
// band 'T' arrives as 84.0.
JNIEXPORT jdoubleArray JNICALL Java_org_vuziza_Native_latLonToUtm(JNIEnv* env, jclass,
                                                                  jdouble latitude,
                                                                  jdouble longitude) {
  return guarded(env, jdoubleArray{nullptr}, [&] {
    zel::UTMCoordinate utm;
    zel::UTM::toUTM(latitude, longitude, zel::UTM::WGS84, &utm);
    return newDoubles(env, {double(utm.zone), double(utm.letter), utm.easting, utm.northing});
  });
}

JNIEXPORT jdoubleArray JNICALL Java_org_vuziza_Native_utmToLatLon(JNIEnv* env, jclass,
                                                                  jint zone, jboolean southern,
                                                                  jdouble easting,
                                                                  jdouble northing) {
  return guarded(env, jdoubleArray{nullptr}, [&] {
    // The hemisphere comes from the southern flag alone; easting and northing are passed on
    // unchanged and the answer is [latitude, longitude].
    zel::UTMCoordinate utm;
    utm.zone = zone;
    utm.southern = southern == JNI_TRUE;
    utm.easting = easting;
    utm.northing = northing;
    zel::DecimalCoordinate dec;
    zel::UTM::toDecimal(&utm, zel::UTM::WGS84, &dec);
    return newDoubles(env, {dec.lat, dec.lon});
  });
}

JNIEXPORT jdoubleArray JNICALL Java_org_vuziza_Native_mgrsToLatLon(JNIEnv* env, jclass,
                                                                   jstring text) {
  return guarded(env, jdoubleArray{nullptr}, [&] {
    const std::string mgrsText = vuziza_jni::textOf(env, text);
    // Only the full metre form of MGRS_LENGTH characters is accepted, so coarser texts with fewer
    // digits fail here before parsing.
    if (mgrsText.size() != MGRS_LENGTH) throw vuziza_jni::Failure("not an MGRS position: " + mgrsText);
    zel::MGRSCoordinate mgrs;
    zel::MGRS::parseMGRSString(mgrsText, &mgrs);
    zel::DecimalCoordinate dec;
    // A nonzero status from the conversion is reported with the text that was given, the same as a
    // wrong length.
    if (zel::MGRS::toDecimal(&mgrs, zel::UTM::WGS84, &dec) != 0)
      throw vuziza_jni::Failure("not an MGRS position: " + mgrsText);
    return newDoubles(env, {dec.lat, dec.lon});
  });
}

// The time fields and position go to CommonModel unchanged; the answer is [azimuth, elevation].
JNIEXPORT jdoubleArray JNICALL Java_org_vuziza_Native_sunPosition(
    JNIEnv* env, jclass, jint year, jint month, jint day, jint hour, jint minute, jint second,
    jdouble latitude, jdouble longitude) {
  return guarded(env, jdoubleArray{nullptr}, [&] {
    double azimuth = 0, elevation = 0;
    CommonModel::calSunAngles(year, month, day, hour, minute, second, latitude, longitude,
                              azimuth, elevation);
    return newDoubles(env, {azimuth, elevation});
  });
}

}  // extern "C"
