// The native methods of org.vuziza.Model (declared in org.vuziza.Native): a
// model handle is the address of a TAV this code created and deletes.
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "JniSupport.h"
#include "io/MemoryDataReader.h"
#include "model/TAV.h"

using vuziza_jni::Failure;
using vuziza_jni::guarded;

namespace {

// The failure value of heightOffset, so a failed measurement returns NaN while VuzizaException is
// pending.
const double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// The handle must come from openPath or openBytes and must not have been released; it is cast back
// without any check.
TAV& modelOf(jlong handle) { return *reinterpret_cast<TAV*>(handle); }

// The handle of a model just built, or a failure naming where it came from.
jlong handleOf(std::unique_ptr<TAV> model, const std::string& source) {
  // The Failure unwinds through the unique_ptr, which deletes the half-built model, so a failed
  // open holds nothing.
  if (!model->getIsInitialized()) {
    throw Failure("no sensor model could be built from " + source +
                  " (not a product, RPC00B or ICHIPB missing, or elevation data that cannot be "
                  "decoded)");
  }
  // Ownership moves to the Java side here; from now on only release deletes this model.
  return reinterpret_cast<jlong>(model.release());
}

std::vector<zel::PixelCoordinate> pixelsOf(JNIEnv* env, jdoubleArray xs, jdoubleArray ys) {
  // The count is taken from xs alone, so ys must be at least as long.
  const size_t count = static_cast<size_t>(env->GetArrayLength(xs));
  std::vector<zel::PixelCoordinate> pixels(count);
  {
    // Both critical regions are held together inside this block and are let go before the vector
    // is returned and before any other JNI call.
    const vuziza_jni::CriticalDoubles x(env, xs), y(env, ys);
    for (size_t i = 0; i < count; ++i) {
      pixels[i].x = x[i];
      pixels[i].y = y[i];
    }
  }
  return pixels;
}

// Writes one field of every ground point into a Java array of their number.
template <typename Field>
void setField(JNIEnv* env, jdoubleArray array, const std::vector<zel::ErrorCoordinate>& points,
              Field field) {
  // The target array must hold at least points.size() elements; the critical region ends when
  // `out` goes out of scope at the end of this function.
  vuziza_jni::CriticalDoubles out(env, array);
  for (size_t i = 0; i < points.size(); ++i) out[i] = field(points[i]);
}

void setErrors(JNIEnv* env, jobjectArray array, const std::vector<std::string>& errors) {
  for (size_t i = 0; i < errors.size(); ++i) {
    // An empty message marks a point that succeeded; its slot is left untouched, which is null in
    // a fresh array.
    if (errors[i].empty()) continue;
    jstring text = env->NewStringUTF(vuziza_jni::libraryMessage(errors[i]).c_str());
    if (text == nullptr) throw vuziza_jni::JavaPending();
    env->SetObjectArrayElement(array, static_cast<jsize>(i), text);
    // Each local reference is deleted right away so that a million-point batch does not pile up
    // local references.
    env->DeleteLocalRef(text);
    // A bad index or store in SetObjectArrayElement shows up only as a pending exception, checked
    // after the reference has been freed.
    if (env->ExceptionCheck()) throw vuziza_jni::JavaPending();
  }
}

}  // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_org_vuziza_Native_openPath(JNIEnv* env, jclass, jstring path,
                                                        jboolean complete) {
  return guarded(env, jlong{0}, [&] {
    const std::string file = vuziza_jni::textOf(env, path);
    // The path text is copied out of the Java string before the model is built; on any failure
    // guarded returns handle 0.
    return handleOf(std::make_unique<TAV>(file.c_str(), complete == JNI_TRUE), file);
  });
}

JNIEXPORT jlong JNICALL Java_org_vuziza_Native_openBytes(JNIEnv* env, jclass, jbyteArray product) {
  return guarded(env, jlong{0}, [&] {
    const jsize length = env->GetArrayLength(product);
    std::string bytes(static_cast<size_t>(length), '\0');
    // The whole product is copied into a string, which then moves into the reader that the model
    // reads from.
    env->GetByteArrayRegion(product, 0, length, reinterpret_cast<jbyte*>(&bytes[0]));
    if (env->ExceptionCheck()) throw vuziza_jni::JavaPending();
    MemoryDataReader reader(std::move(bytes));
    return handleOf(std::make_unique<TAV>(&reader), "the product bytes");
  });
}

JNIEXPORT void JNICALL Java_org_vuziza_Native_release(JNIEnv*, jclass, jlong handle) {
  // A zero handle deletes a null pointer, which does nothing; releasing the same nonzero handle
  // twice is not allowed.
  delete reinterpret_cast<TAV*>(handle);
}

JNIEXPORT jint JNICALL Java_org_vuziza_Native_width(JNIEnv*, jclass, jlong handle) {
  return modelOf(handle).getWidth();
}

JNIEXPORT jint JNICALL Java_org_vuziza_Native_height(JNIEnv*, jclass, jlong handle) {
  return modelOf(handle).getHeight();
}

JNIEXPORT jdouble JNICALL Java_org_vuziza_Native_gsd(JNIEnv*, jclass, jlong handle) {
  return modelOf(handle).gsd;
}

JNIEXPORT jstring JNICALL Java_org_vuziza_Native_imageDate(JNIEnv* env, jclass, jlong handle) {
  // The date text is copied into a new Java string; NewStringUTF returns null when it fails.
  return env->NewStringUTF(modelOf(handle).imageDateTime.c_str());
}

JNIEXPORT jdoubleArray JNICALL Java_org_vuziza_Native_imageToGround(JNIEnv* env, jclass,
                                                                    jlong handle, jdouble x,
                                                                    jdouble y, jboolean atHeight,
                                                                    jdouble height,
                                                                    jdouble heightSigma) {
  return guarded(env, jdoubleArray{nullptr}, [&] {
    TAV& model = modelOf(handle);
    const zel::PixelCoordinate pixel(x, y);
    // With atHeight the point is placed at the given height and its sigma; otherwise the model's
    // own ground intersection is used. The answer is [lat, lon, elev, ce, le].
    const zel::ErrorCoordinate g = atHeight == JNI_TRUE
                                       ? model.imageToGroundAtHeight(pixel, height, heightSigma)
                                       : model.imageToGround(pixel);
    return vuziza_jni::newDoubles(env, {g.lat, g.lon, g.elev, g.ce, g.le});
  });
}

JNIEXPORT void JNICALL Java_org_vuziza_Native_imageToGroundBatch(
    JNIEnv* env, jclass, jlong handle, jdoubleArray xs, jdoubleArray ys, jdoubleArray heights,
    jdoubleArray heightSigmas, jdoubleArray latitude, jdoubleArray longitude,
    jdoubleArray elevation, jdoubleArray ce90, jdoubleArray le90, jobjectArray errors) {
  // guarded needs a result type, so the lambda returns 0, which is thrown away. A failure of a
  // single point goes into `errors`, and only a failure of the whole call raises an exception.
  guarded(env, 0, [&] {
    TAV& model = modelOf(handle);
    // This is checked before any array is read, so a mismatched pair fails without doing any work.
    if ((heights == nullptr) != (heightSigmas == nullptr))
      throw Failure("heights and height sigmas go together");
    const std::vector<zel::PixelCoordinate> pixels = pixelsOf(env, xs, ys);
    std::vector<std::string> messages;
    const std::vector<zel::ErrorCoordinate> points =
        heights == nullptr
            ? model.imageToGround(pixels, &messages)
            : model.imageToGroundAtHeight(pixels, vuziza_jni::doublesOf(env, heights),
                                          vuziza_jni::doublesOf(env, heightSigmas), &messages);
    using Point = zel::ErrorCoordinate;
    // Each of the five outputs, and `errors`, must hold at least as many elements as xs; the
    // string messages are written last.
    setField(env, latitude, points, [](const Point& p) { return p.lat; });
    setField(env, longitude, points, [](const Point& p) { return p.lon; });
    setField(env, elevation, points, [](const Point& p) { return p.elev; });
    setField(env, ce90, points, [](const Point& p) { return p.ce; });
    setField(env, le90, points, [](const Point& p) { return p.le; });
    setErrors(env, errors, messages);
    return 0;
  });
}

JNIEXPORT jdoubleArray JNICALL Java_org_vuziza_Native_groundToImage(JNIEnv* env, jclass,
                                                                    jlong handle,
                                                                    jdouble latitude,
                                                                    jdouble longitude,
                                                                    jdouble height) {
  return guarded(env, jdoubleArray{nullptr}, [&] {
    const zel::PixelCoordinate p =
        modelOf(handle).groundToImage(zel::DecimalCoordinate(latitude, longitude, height));
    return vuziza_jni::newDoubles(env, {p.x, p.y});
  });
}

JNIEXPORT void JNICALL Java_org_vuziza_Native_groundToImageBatch(
    JNIEnv* env, jclass, jlong handle, jdoubleArray latitudes, jdoubleArray longitudes,
    jdoubleArray heights, jdoubleArray xs, jdoubleArray ys) {
  guarded(env, 0, [&] {
    const std::vector<double> lat = vuziza_jni::doublesOf(env, latitudes);
    const std::vector<double> lon = vuziza_jni::doublesOf(env, longitudes);
    const std::vector<double> h = vuziza_jni::doublesOf(env, heights);
    std::vector<zel::DecimalCoordinate> grounds;
    grounds.reserve(lat.size());
    for (size_t i = 0; i < lat.size(); ++i)
      grounds.emplace_back(lat[i], lon[i], h.size() == 1 ? h[0] : h[i]);
    const std::vector<zel::PixelCoordinate> pixels = modelOf(handle).groundToImage(grounds);
    std::vector<double> x(pixels.size()), y(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
      x[i] = pixels[i].x;
      y[i] = pixels[i].y;
    }
    // Each output array must hold pixels.size() elements.
    vuziza_jni::setDoubles(env, xs, x);
    vuziza_jni::setDoubles(env, ys, y);
    return 0;
  });
}

JNIEXPORT jdouble JNICALL Java_org_vuziza_Native_heightOffset(JNIEnv* env, jclass, jlong handle,
                                                              jlong other, jint kind, jdouble ax,
                                                              jdouble ay, jdouble bx,
                                                              jdouble by) {
  return guarded(env, NOT_A_NUMBER, [&] {
    TAV& model = modelOf(handle);
    const zel::PixelCoordinate a(ax, ay), b(bx, by);
    // Handle 0 for `other` means point b lies in the same image; any other handle makes b a pixel
    // of that second model.
    TAV* second = other == 0 ? nullptr : &modelOf(other);
    // Kind 0 measures base to top; any other kind measures base to shadow tip.
    if (kind == 0)
      return second ? model.getHeightOffsetBaseToTop(a, second, b)
                    : model.getHeightOffsetBaseToTop(a, b);
    return second ? model.getHeightOffsetBaseToShadowTip(a, second, b)
                  : model.getHeightOffsetBaseToShadowTip(a, b);
  });
}

JNIEXPORT jdoubleArray JNICALL Java_org_vuziza_Native_topToShadowTip(JNIEnv* env, jclass,
                                                                     jlong handle, jlong other,
                                                                     jdouble topX, jdouble topY,
                                                                     jdouble shadowX,
                                                                     jdouble shadowY) {
  return guarded(env, jdoubleArray{nullptr}, [&] {
    TAV& model = modelOf(handle);
    const zel::PixelCoordinate top(topX, topY), shadow(shadowX, shadowY);
    // Uses the same pairing of `other` as heightOffset and returns [lat, lon, elev].
    const zel::DecimalCoordinate t =
        other == 0 ? model.getHeightOffsetTopToShadowTip(top, shadow)
                   : model.getHeightOffsetTopToShadowTip(top, &modelOf(other), shadow);
    return vuziza_jni::newDoubles(env, {t.lat, t.lon, t.elev});
  });
}

}  // extern "C"
