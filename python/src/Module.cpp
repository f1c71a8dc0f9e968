// The vuziza Python extension: geolocation and measurement on products, NITF
// reading and geodesy over numpy arrays.
#include <pybind11/stl.h>

#include <cstring>

#include "Common.h"

namespace vuziza_python {

// Runs the text of BaseException::what() through libraryMessage and treats a null text as empty.
std::string matrixMessage() {
  const char* raw = BaseException::what();
  return libraryMessage(raw != nullptr ? raw : "");
}

// Removes the first occurrence of each library preamble and trims blanks, tabs and newlines at
// both ends. It then drops everything from the first trace line on. Example: "Runtime error:- bad
// size\ntrace: f" loses the preamble and then the trace, leaving "bad size". A text holding only
// preambles and whitespace gives "".
std::string libraryMessage(std::string text) {
  for (const char* preamble : {"An exception has been thrown", "Runtime error:- ",
                               "Logic error:- ", "Exception:- "}) {
    const size_t at = text.find(preamble);
    if (at != std::string::npos) text.erase(at, std::strlen(preamble));
  }
  const size_t first = text.find_first_not_of(" \n\t");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \n\t");
  text = text.substr(first, last - first + 1);
  // Lines of the matrix library's trace ("trace: ...") are not part of the message.
  const size_t trace = text.find("\ntrace:");
  if (trace != std::string::npos) text.erase(trace);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Converts every argument to a float64 array and lets numpy.broadcast_arrays give them one common
// shape. scalar stays true only when every argument was zero-dimensional, so a result can go back
// as a plain float. Shape and size are read from the first view, because all views share them.
Broadcast broadcast(const std::vector<py::object>& arguments) {
  py::module_ numpy = py::module_::import("numpy");
  py::tuple args(arguments.size());
  bool scalar = true;
  for (size_t i = 0; i < arguments.size(); ++i) {
    py::array array = numpy.attr("asarray")(arguments[i], "float64");
    if (array.ndim() != 0) scalar = false;
    args[i] = array;
  }
  py::list views = numpy.attr("broadcast_arrays")(*args);
  Broadcast result;
  result.scalar = scalar;
  for (py::handle view : views) result.arrays.push_back(DoubleArray::ensure(view));
  // If no views come back, shape and size keep their defaults.
  if (result.arrays.empty()) return result;
  const DoubleArray& first = result.arrays.front();
  result.shape.assign(first.shape(), first.shape() + first.ndim());
  result.size = static_cast<size_t>(first.size());
  return result;
}

DoubleArray newArray(const std::vector<py::ssize_t>& shape) { return DoubleArray(shape); }

py::object shaped(DoubleArray array, bool scalar) {
  // For scalar input, the first element is returned as a Python float instead of an array.
  if (scalar) return py::float_(*array.data());
  return std::move(array);
}

py::object textArray(const std::vector<std::string>& texts, const std::vector<py::ssize_t>& shape) {
  // The flat texts fill the array in order, so their count must equal the product of shape for
  // reshape to succeed.
  py::list items;
  for (const std::string& text : texts) items.append(py::str(text));
  py::module_ numpy = py::module_::import("numpy");
  py::array array = numpy.attr("array")(items, "str");
  return array.attr("reshape")(py::tuple(py::cast(shape)));
}

}  // namespace vuziza_python

PYBIND11_MODULE(_vuziza, m) {
  using namespace vuziza_python;
  m.doc() =
      "Geolocation and measurement on NITF image products (RPC00B, ICHIPB, elevation "
      "posts), NITF reading and geodesy, over numpy arrays.";
  // Library failures reach Python as VuzizaError, a subclass of RuntimeError.
  py::register_exception<LibraryError>(m, "VuzizaError", PyExc_RuntimeError);
  bindModel(m);
  bindNitf(m);
  bindGeodesy(m);
}
