/*
 * Implements the shared JNI helpers: raising VuzizaException at most once per native call,
 * stripping the library's preamble from messages, and copying Java double[] and String values into
 * C++ and back. Each copy helper throws JavaPending when a JNI call leaves an exception pending,
 * so guarded returns its failure value and Java sees that exception rather than a new one.
 */
#include "JniSupport.h"

#include "internal/ExceptionText.h"

namespace vuziza_jni {

void throwJava(JNIEnv* env, const std::string& message) {
  if (env->ExceptionCheck()) return;  // the first failure is the one Java sees
  jclass type = env->FindClass("org/vuziza/VuzizaException");
  if (type == nullptr) return;  // NoClassDefFoundError is pending
  env->ThrowNew(type, message.c_str());
  env->DeleteLocalRef(type);
}

std::string libraryMessage() { return zel::internal::baseExceptionMessage(); }

std::string libraryMessage(const std::string& raw) {
  const std::string text = zel::internal::baseExceptionMessage(raw);
  // When stripping leaves nothing, the raw text is kept, so the error slot never ends up empty.
  return text.empty() ? raw : text;
}

std::vector<double> doublesOf(JNIEnv* env, jdoubleArray array) {
  const jsize length = env->GetArrayLength(array);
  std::vector<double> values(static_cast<size_t>(length));
  env->GetDoubleArrayRegion(array, 0, length, values.data());
  // GetDoubleArrayRegion reports a bad range only as a pending exception, which is why this check
  // is needed.
  if (env->ExceptionCheck()) throw JavaPending();
  return values;
}

void setDoubles(JNIEnv* env, jdoubleArray array, const std::vector<double>& values) {
  env->SetDoubleArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
  if (env->ExceptionCheck()) throw JavaPending();
}

jdoubleArray newDoubles(JNIEnv* env, std::initializer_list<double> values) {
  jdoubleArray array = env->NewDoubleArray(static_cast<jsize>(values.size()));
  if (array == nullptr) throw JavaPending();  // OutOfMemoryError is pending
  env->SetDoubleArrayRegion(array, 0, static_cast<jsize>(values.size()), values.begin());
  return array;
}

std::string textOf(JNIEnv* env, jstring text) {
  const char* chars = env->GetStringUTFChars(text, nullptr);
  if (chars == nullptr) throw JavaPending();
  // The text is copied before the release, because the characters are no longer valid once
  // ReleaseStringUTFChars has run.
  std::string result(chars);
  env->ReleaseStringUTFChars(text, chars);
  return result;
}

}  // namespace vuziza_jni
