#pragma once
// JPEG streams of NITF image segments (IC "C3"): the byte patterns that
// separate the blocks of a segment, and decoding and encoding with libjpeg
// in memory.
//
// libjpeg reports a coding error through the codec's own error manager,
// which returns to the caller (the operation fails); nothing is printed and
// the process never ends.
#include <climits>
#include <cstddef>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

// True when suffixLength <= length and the last suffixLength bytes of `data`
// equal `suffix` (an empty suffix gives true).
bool hasEnding(const unsigned char* data, int length, const unsigned char* suffix,
               int suffixLength);

// The first index at which `pattern` occurs wholly inside data[0, count), or
// -1. An empty pattern is found at 0.
int search(const unsigned char* data, int count, const unsigned char* pattern, int patternLength);

// The destination callbacks of the JPEG encoder: a destination that grows
// in memory (the stream may be longer than the picture it encodes).
void init_buffer(jpeg_compress_struct* cinfo);
boolean empty_buffer(jpeg_compress_struct* cinfo);
void term_buffer(jpeg_compress_struct* cinfo);

class JpegCodec {
 public:
  // Largest decoded picture, in samples, that a single stream may declare.
  static constexpr long long MAX_SAMPLES = 1LL << 30;

  // A baseline stream spends at least two bits per 8 x 8 block of each
  // component, so no stream of n bytes decodes to more than about 768 n
  // samples (one component decoded to three). True when a picture of
  // `samples` can come from `streamBytes` bytes and stays within
  // MAX_SAMPLES: the bound on buffers sized for decoded pictures.
  static bool plausible(long long samples, long long streamBytes) {
    return samples <= MAX_SAMPLES && samples / 1024 <= streamBytes;
  }

  // The longest stream a picture of `samples` decoded samples can honestly
  // need: sequential coding spends at most 31 bits on a coefficient (a
  // 16-bit code and 15 bits of value for 12-bit samples), twice that if
  // every byte is stuffed, so 8 bytes a sample plus 1 MiB of markers and
  // tables. A block's stream is read no further (the bytes up to the next
  // block's start may be many more: masked blocks need not be adjacent).
  static long long maxStreamBytes(long long samples) {
    const long long markers = 1LL << 20;
    return samples > (LLONG_MAX - markers) / 8 ? LLONG_MAX : 8 * samples + markers;
  }

  // Where decoded lines go: line m of the picture to
  // out[components x ((y + m) x width + x)], cut to width - x pixels; a line
  // that does not fit in outSize bytes, and every line after it, is dropped.
  struct Placement {
    unsigned char* out = nullptr;
    long long outSize = 0;
    int width = 0;
    int x = 0;
    int y = 0;
  };

  // The sample precision (bits) of the stream data[0, size), fill bytes
  // before its SOI marker allowed; 0 when no frame header comes before its
  // first scan.
  static int precision(const unsigned char* data, std::size_t size);

  // Decodes the stream data[0, size) with `components` samples per pixel
  // (3: RGB, 1: grayscale). False for a corrupt stream, one cut short before
  // its EOI marker, a picture that cannot be given in that many components,
  // or one wider than maxWidth or higher than maxHeight pixels. Lines
  // decoded before a failure stay placed.
  //
  // 8-bit streams are decoded by libjpeg, 12-bit ones by SequentialJpeg
  // (sequential coding only). Their samples keep `significantBits` (the
  // segment's ABPP; the stream's precision when ABPP is 0 or more than
  // that) scaled to 8 bits, as uncompressed samples are.
  static bool decode(const unsigned char* data, std::size_t size, int components,
                     const Placement& placement, long long maxWidth, long long maxHeight,
                     int significantBits = 0);

  // Encodes width x height pixels of `components` samples (3: RGB, 1:
  // grayscale), rows width x components bytes apart, as a baseline JPEG
  // stream of the given quality. False for a libjpeg failure (`stream` then
  // undefined).
  static bool encode(const unsigned char* pixels, int width, int height, int components,
                     int quality, std::vector<unsigned char>& stream);
};
