#pragma once
// The one check of a buffer's size before it becomes a size_t or sizes an
// allocation. Sizes computed from file fields or a caller's arguments (rows
// x columns x bands, a block, a stream's length) are 64-bit products that
// can pass what a 32-bit process addresses (size_t and ptrdiff_t of 32
// bits: 2 GiB at most in one buffer) or even overflow 64 bits; cast
// unchecked, 4 GiB wraps to a few bytes and the buffer is overrun. Every
// such buffer of the image readers and writers is sized through
// checkedBufferSize, so a reviewer audits one place.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>

namespace zel {
namespace internal {

// The largest buffer one allocation may ask for in this process, in bytes:
// PTRDIFF_MAX on 32-bit targets (2 GiB - 1), 1 TiB on 64-bit ones (past
// any memory a device has, and the most the sanitizers' allocators give).
constexpr long long addressableBytes() {
  return static_cast<long long>(std::numeric_limits<std::ptrdiff_t>::max()) < (1LL << 40)
             ? static_cast<long long>(std::numeric_limits<std::ptrdiff_t>::max())
             : 1LL << 40;
}

// The size in bytes of a buffer of factors[0] x factors[1] x ... (counts
// and bytes per element, each at least 0). True, and `bytes` set, when the
// product is at most `limit` and at most addressableBytes(). False
// otherwise (a negative factor, a product that overflows 64 bits or passes
// either bound); then `bytes` is -1 and `why`, when given, names the buffer
// and its size: "<what> needs 4295032832 bytes, more than 2147483647 ...".
inline bool checkedBufferSize(std::initializer_list<long long> factors, const char* what,
                              long long& bytes, std::string* why = nullptr,
                              long long limit = std::numeric_limits<long long>::max()) {
  const long long most = limit < addressableBytes() ? limit : addressableBytes();
  long long product = 1;
  bool overflow = false;
  bool negative = false;
  for (long long factor : factors) {
    if (factor < 0) negative = true;
    if (negative || overflow) continue;
    if (factor != 0 && product > std::numeric_limits<long long>::max() / factor) {
      overflow = true;
    } else {
      product *= factor;
    }
  }
  if (negative) product = 0;
  if (!negative && !overflow && product <= most) {
    bytes = product;
    return true;
  }
  bytes = -1;
  if (why != nullptr) {
    std::string size;
    if (negative) {
      size = "a negative number of bytes";
    } else if (overflow) {
      size = "more than 2^63 bytes";
    } else {
      size = std::to_string(product) + " bytes";
    }
    *why = std::string(what) + " needs " + size + ", more than the " + std::to_string(most) +
           " bytes " +
           (most == addressableBytes() ? std::string("one buffer can hold in this process")
                                       : std::string("allowed"));
  }
  return false;
}

}  // namespace internal
}  // namespace zel
