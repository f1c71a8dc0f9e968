#pragma once
// What every native method of the Java API shares: the library's failures
// turned into org.vuziza.VuzizaException with the library's message, and
// copies between Java arrays and C++ vectors. Plain JNI only (nothing that
// Android's runtime lacks).
#include <jni.h>

#include <exception>
#include <new>
#include <string>
#include <vector>

#include "geodesy/Newmat.h"

namespace vuziza_jni {

// Raised for a failure found here (an argument the library cannot take).
class Failure : public std::exception {
 public:
  explicit Failure(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Throws org.vuziza.VuzizaException carrying `message` in the calling Java thread.
void throwJava(JNIEnv* env, const std::string& message);

// The message of the matrix library's last exception (the library throws
// its own failures as BaseException pointers), without its preamble.
std::string libraryMessage();
// A raw BaseException text (as the batch calls report it) without its preamble.
std::string libraryMessage(const std::string& raw);

// Set when a JNI call has left a Java exception pending: the native method
// returns at once and Java sees that exception.
struct JavaPending {};

// Runs `call`, returning its result; on any failure throws VuzizaException
// in Java with the library's message and returns `failed`. Nothing the
// library throws crosses into the Java virtual machine.
template <typename Result, typename Call>
Result guarded(JNIEnv* env, Result failed, Call call) {
  std::string message;
  try {
    return call();
  } catch (BaseException* exception) {
    message = libraryMessage();
    delete exception;
  } catch (BaseException&) {
    message = libraryMessage();
  } catch (const JavaPending&) {
    return failed;
  } catch (const std::bad_alloc&) {
    message = "out of memory";
  } catch (const std::exception& exception) {
    message = exception.what();
  } catch (...) {
    message = "unknown failure";
  }
  throwJava(env, message.empty() ? "the library reported a failure" : message);
  return failed;
}

// The elements of a Java double[] in place, for a loop that calls nothing
// else of JNI (and does not block) while it lives: the virtual machine may
// pause its collector meanwhile. Written elements reach the Java array.
class CriticalDoubles {
 public:
  CriticalDoubles(JNIEnv* env, jdoubleArray array)
      : env_(env),
        array_(array),
        data_(static_cast<double*>(env->GetPrimitiveArrayCritical(array, nullptr))) {
    if (data_ == nullptr) throw JavaPending();  // OutOfMemoryError is pending
  }
  ~CriticalDoubles() { env_->ReleasePrimitiveArrayCritical(array_, data_, 0); }
  CriticalDoubles(const CriticalDoubles&) = delete;
  CriticalDoubles& operator=(const CriticalDoubles&) = delete;
  double& operator[](size_t i) { return data_[i]; }
  double operator[](size_t i) const { return data_[i]; }

 private:
  JNIEnv* env_;
  jdoubleArray array_;
  double* data_;
};

// The doubles of a Java array.
std::vector<double> doublesOf(JNIEnv* env, jdoubleArray array);
// Writes `values` into a Java array of the same length.
void setDoubles(JNIEnv* env, jdoubleArray array, const std::vector<double>& values);
// A new Java double[] holding `values`.
jdoubleArray newDoubles(JNIEnv* env, std::initializer_list<double> values);
// The UTF-8 text of a Java string (modified UTF-8, as JNI gives it).
std::string textOf(JNIEnv* env, jstring text);

}  // namespace vuziza_jni
