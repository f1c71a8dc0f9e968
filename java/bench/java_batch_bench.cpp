// One million chip pixels to the ground in one batch, through the Java API
// (org.vuziza.Model.imageToGround(double[], double[]), called from a Java
// virtual machine this program starts) and through the C++ batch call it
// wraps, on the sample product. The Java figure includes building the
// result arrays and the one JNI crossing; compare the two items/s.
#include <benchmark/benchmark.h>
#include <jni.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/TAV.h"

namespace {

constexpr int POINTS = 1000000;

// The pixels of the benchmark: a walk over the 512 x 512 chip.
void pixelAt(int i, double& x, double& y) {
  x = (i * 37) % 512 + 0.25;
  y = (i / 512 * 91 + i) % 512 + 0.5;
}

// A Java virtual machine with vuziza.jar on its class path, started once.
class JavaMachine {
 public:
  static JavaMachine& instance() {
    static JavaMachine machine;
    return machine;
  }
  JNIEnv* env() { return env_; }

 private:
  JavaMachine() {
    std::string classPath = std::string("-Djava.class.path=") + VUZIZA_JAR;
    std::string libraryPath = std::string("-Djava.library.path=") + VUZIZA_JNI_DIR;
    JavaVMOption options[3];
    options[0].optionString = &classPath[0];
    options[1].optionString = &libraryPath[0];
    options[2].optionString = const_cast<char*>("-Xmx2g");
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = 3;
    args.options = options;
    args.ignoreUnrecognized = JNI_FALSE;
    void* env = nullptr;
    if (JNI_CreateJavaVM(&vm_, &env, &args) != JNI_OK)
      throw std::runtime_error("cannot start a Java virtual machine");
    env_ = static_cast<JNIEnv*>(env);
  }
  JavaVM* vm_ = nullptr;
  JNIEnv* env_ = nullptr;
};

void check(JNIEnv* env, bool ok, const char* what) {
  if (ok && !env->ExceptionCheck()) return;
  env->ExceptionDescribe();
  throw std::runtime_error(what);
}

jdoubleArray javaArray(JNIEnv* env, const std::vector<double>& values) {
  jdoubleArray array = env->NewDoubleArray(static_cast<jsize>(values.size()));
  check(env, array != nullptr, "NewDoubleArray");
  env->SetDoubleArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
  return array;
}

void BM_ImageToGroundBatch_Java(benchmark::State& state) {
  JNIEnv* env = JavaMachine::instance().env();
  env->PushLocalFrame(16);
  std::vector<double> xs(POINTS), ys(POINTS);
  for (int i = 0; i < POINTS; ++i) pixelAt(i, xs[i], ys[i]);
  jclass type = env->FindClass("org/vuziza/Model");
  check(env, type != nullptr, "org.vuziza.Model");
  jmethodID create = env->GetMethodID(type, "<init>", "(Ljava/lang/String;Z)V");
  jmethodID batch =
      env->GetMethodID(type, "imageToGround", "([D[D)Lorg/vuziza/GroundPoints;");
  jmethodID close = env->GetMethodID(type, "close", "()V");
  check(env, create && batch && close, "Model's methods");
  jobject model = env->NewObject(type, create, env->NewStringUTF(VUZIZA_SAMPLE), JNI_FALSE);
  check(env, model != nullptr, "new Model");
  jdoubleArray x = javaArray(env, xs), y = javaArray(env, ys);
  for (auto _ : state) {
    jobject points = env->CallObjectMethod(model, batch, x, y);
    check(env, points != nullptr, "Model.imageToGround");
    env->DeleteLocalRef(points);
  }
  env->CallVoidMethod(model, close);
  env->PopLocalFrame(nullptr);
  state.SetItemsProcessed(state.iterations() * POINTS);
}

void BM_ImageToGroundBatch_Cpp(benchmark::State& state) {
  TAV model(VUZIZA_SAMPLE, false);
  std::vector<zel::PixelCoordinate> pixels(POINTS);
  for (int i = 0; i < POINTS; ++i) pixelAt(i, pixels[i].x, pixels[i].y);
  std::vector<std::string> errors;
  for (auto _ : state) {
    std::vector<zel::ErrorCoordinate> points = model.imageToGround(pixels, &errors);
    benchmark::DoNotOptimize(points.data());
  }
  state.SetItemsProcessed(state.iterations() * POINTS);
}

}  // namespace

// Alternating, so that neither side runs on a warmer machine; wall time, since
// the Java side also works on threads of the virtual machine (its collector).
BENCHMARK(BM_ImageToGroundBatch_Cpp)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ImageToGroundBatch_Java)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ImageToGroundBatch_Cpp)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ImageToGroundBatch_Java)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
