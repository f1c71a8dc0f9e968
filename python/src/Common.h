#pragma once
// Shared pieces of the Python bindings: the exception that carries the
// library's messages, conversion of the library's failures into it, and
// helpers for numpy arguments.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <exception>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "geodesy/Newmat.h"

namespace vuziza_python {

namespace py = pybind11;

// Raised in Python as vuziza.VuzizaError (a RuntimeError) with the library's
// message.
class LibraryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text of the matrix library's last exception without the preamble it
// puts in front ("An exception has been thrown", "Runtime error:- ").
std::string matrixMessage();
// A message of the library without that preamble and surrounding blank lines.
std::string libraryMessage(std::string text);

// Runs `call`, turning the library's failures (BaseException thrown as a
// pointer or by value, standard exceptions) into LibraryError.
template <typename Call>
auto translated(Call call) -> decltype(call()) {
  std::string message;
  try {
    return call();
  } catch (BaseException* exception) {
    message = matrixMessage();
    delete exception;
  } catch (BaseException&) {
    message = matrixMessage();
  } catch (const LibraryError&) {
    throw;
  } catch (const std::exception& exception) {
    message = exception.what();
  }
  throw LibraryError(message.empty() ? "the library reported a failure" : message);
}

// Runs `call` for one point of a vectorised operation: true on success;
// otherwise false with the failure's message in `message`.
template <typename Call>
bool pointAnswered(Call call, std::string& message) {
  try {
    call();
    return true;
  } catch (BaseException* exception) {
    message = matrixMessage();
    delete exception;
  } catch (BaseException&) {
    message = matrixMessage();
  } catch (const std::exception& exception) {
    message = exception.what();
  }
  if (message.empty()) message = "the library reported a failure";
  return false;
}

// Sends std::cout to a string while it lives (the header listings write
// there); the captured text is text().
class CapturedOutput {
 public:
  CapturedOutput() : saved_(std::cout.rdbuf(buffer_.rdbuf())) {}
  ~CapturedOutput() { std::cout.rdbuf(saved_); }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;
  std::string text() const { return buffer_.str(); }

 private:
  std::ostringstream buffer_;
  std::streambuf* saved_;
};

using DoubleArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

// Arguments broadcast against each other: their common shape and each one
// as a contiguous double array of that shape.
struct Broadcast {
  std::vector<py::ssize_t> shape;
  std::vector<DoubleArray> arrays;
  size_t size = 0;
  bool scalar = false;  // every argument was a scalar (0-d)
  const double* data(size_t i) const { return arrays[i].data(); }
};
Broadcast broadcast(const std::vector<py::object>& arguments);

// A new double array of `shape`.
DoubleArray newArray(const std::vector<py::ssize_t>& shape);
// The array, or a Python float when the arguments were scalars.
py::object shaped(DoubleArray array, bool scalar);
// A numpy array of str of `shape` from `texts`.
py::object textArray(const std::vector<std::string>& texts, const std::vector<py::ssize_t>& shape);

// A path given as str or os.PathLike, as text.
inline std::string pathText(const py::object& path) {
  return py::str(py::module_::import("os").attr("fspath")(path)).cast<std::string>();
}

void bindModel(py::module_& m);
void bindNitf(py::module_& m);
void bindGeodesy(py::module_& m);

}  // namespace vuziza_python
