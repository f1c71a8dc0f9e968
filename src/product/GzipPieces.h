#pragma once
// Inflation of one gzip member in pieces (internal to the elevation decoder).
#include <cstddef>
#include <cstdint>

// How inflateGzipPieces ended.
enum class GzipOutcome {
  INFLATED,  // the member ended, its CRC-32 and length matched
  FAILED,    // not gzip, corrupt, cut short, or a check that does not match
  STOPPED,   // the consumer asked to stop
};

// Receives each inflated piece in order; returns false to stop.
using GzipPieceConsumer = bool (*)(void* context, const unsigned char* bytes, size_t count);

// Inflates the gzip member at the start of `data` (`length` bytes) in pieces
// of at most `pieceSize` bytes, handing each to `consume`. Accepts exactly
// the streams zlib accepts with a gzip-only window (windowBits 15 + 16):
// the same header checks (method, reserved flags, optional fields, header
// CRC), then the CRC-32 and length of the trailer; bytes after the member
// are ignored. The member is inflated raw and its CRC-32 computed here,
// with carry-less multiplication where the processor has it.
GzipOutcome inflateGzipPieces(const char* data, int length, size_t pieceSize,
                              GzipPieceConsumer consume, void* context);

// The CRC-32 of gzip (the zlib crc32 function) of `count` bytes, continuing
// from `crc`.
uint32_t gzipCrc32(uint32_t crc, const unsigned char* bytes, size_t count);
