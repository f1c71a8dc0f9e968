/*
 * Checks that the file, memory and string readers behave alike over the same bytes, then checks
 * the bounded-read helpers. readerKinds gives one factory per reader, and each shared test loops
 * over them under SCOPED_TRACE so a failure names the reader. A later test drives random reads and
 * seeks against std::ifstream and std::istringstream and compares count, eof and position after
 * every step. Together the tests pin down that a short read or a bad seek fails a reader for good:
 * tell() then reports -1, and a seek only clears eof.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "io/ANSIFileReader.h"
#include "io/BoundedRead.h"
#include "io/DataReader.h"
#include "io/MemoryDataReader.h"
#include "io/StringDataReader.h"
#include "support/TestPaths.h"

namespace {

// Sizes the string to n, reads, then trims it to count(), so a short read returns only what
// arrived. For example, n = 10 with four bytes left gives "CDEF". A failed read with a
// non-positive count gives an empty string.
std::string readText(DataReader* reader, long long n) {
  std::string out(static_cast<std::size_t>(n), '\0');
  reader->read(reinterpret_cast<unsigned char*>(&out[0]), n);
  out.resize(static_cast<std::size_t>(reader->count() > 0 ? reader->count() : 0));
  return out;
}

// The three readers over the same bytes (no NUL in them).
struct ReaderKind {
  const char* name;
  std::function<std::unique_ptr<DataReader>(const std::string&)> make;
};

std::vector<ReaderKind> readerKinds() {
  return {
      {"file",
       [](const std::string& bytes) {
         // The byte count is part of the name, so inputs of different lengths get different
         // scratch files.
         const std::string path =
             testsupport::scratchPath("spine-reader-" + std::to_string(bytes.size()) + ".bin");
         testsupport::writeWholeFile(path, bytes);
         return std::unique_ptr<DataReader>(DataReader::getDataReaderForFile(path));
       }},
      {"memory",
       [](const std::string& bytes) {
         return std::unique_ptr<DataReader>(new MemoryDataReader(bytes));
       }},
      {"string",
       [](const std::string& bytes) {
         return std::unique_ptr<DataReader>(new StringDataReader(bytes));
       }},
  };
}

}  // namespace

TEST(DataReader, ShortReadMovesTheRestAndFailsForGood) {
  for (const auto& kind : readerKinds()) {
    SCOPED_TRACE(kind.name);
    auto reader = kind.make("ABCDEF");
    EXPECT_EQ(reader->tell(), 0);
    EXPECT_EQ(reader->size(), 6);
    EXPECT_EQ(readText(reader.get(), 2), "AB");
    EXPECT_EQ(reader->count(), 2);
    EXPECT_EQ(reader->tell(), 2);
    EXPECT_EQ(reader->remaining(), 4);
    EXPECT_FALSE(reader->eof());

    // As with std::istream, a read that stops short copies what is there, sets eof and fails the
    // reader, so tell and remaining become -1.
    EXPECT_EQ(readText(reader.get(), 10), "CDEF");
    EXPECT_EQ(reader->count(), 4);
    EXPECT_TRUE(reader->eof());
    EXPECT_EQ(reader->tell(), -1);
    EXPECT_EQ(reader->remaining(), -1);

    // A seek clears the end-of-data flag but cannot revive the reader.
    reader->seek(0, FROM_START);
    EXPECT_FALSE(reader->eof());
    EXPECT_EQ(reader->tell(), -1);
    EXPECT_EQ(reader->count(), 4) << "a seek does not change count()";
    // A failed reader copies nothing and resets count() to 0.
    EXPECT_EQ(readText(reader.get(), 1), "");
    EXPECT_EQ(reader->count(), 0);
  }
}

TEST(DataReader, SeeksFromEachOrigin) {
  for (const auto& kind : readerKinds()) {
    SCOPED_TRACE(kind.name);
    auto reader = kind.make("ABCDEF");
    // With six bytes, -3 from the end lands on 3. Reading exactly to the end does not set eof, so
    // tell is 6 and remaining is 0.
    reader->seek(-3, FROM_END);
    EXPECT_EQ(readText(reader.get(), 3), "DEF");
    EXPECT_FALSE(reader->eof());
    EXPECT_EQ(reader->tell(), 6);
    EXPECT_EQ(reader->remaining(), 0);
    // Backwards from the current position, as the product scanner does.
    reader->seek(-5, FROM_CURRENT);
    EXPECT_EQ(reader->tell(), 1);
    EXPECT_EQ(readText(reader.get(), 2), "BC");
    reader->seek(4, static_cast<STARTING_POINT>(7));  // unknown origins count from the start
    EXPECT_EQ(readText(reader.get(), 1), "E");
    // A target before the start fails the reader in the same way as a short read.
    reader->seek(-1, FROM_START);
    EXPECT_EQ(reader->tell(), -1) << "no position before the start";
  }
}

TEST(DataReader, ZeroAndNegativeCounts) {
  for (const auto& kind : readerKinds()) {
    SCOPED_TRACE(kind.name);
    auto reader = kind.make("AB");
    reader->seek(0, FROM_END);
    unsigned char byte = 0;
    // A zero-byte read at the end neither sets eof nor moves the position.
    reader->read(&byte, 0);
    EXPECT_EQ(reader->count(), 0);
    EXPECT_FALSE(reader->eof());
    EXPECT_EQ(reader->tell(), 2);
    // A negative count fails the reader, but count() stays 0.
    reader->read(&byte, -1);
    EXPECT_EQ(reader->count(), 0);
    EXPECT_EQ(reader->tell(), -1);
  }
}

TEST(DataReader, MissingFileGivesAFailedReaderNotNull) {
  std::unique_ptr<DataReader> reader(
      DataReader::getDataReaderForFile(testsupport::scratchPath("spine-does-not-exist.ntf")));
  ASSERT_NE(reader, nullptr);
  unsigned char buffer[4] = {'x', 'x', 'x', 'x'};
  reader->read(buffer, 4);
  EXPECT_EQ(reader->count(), 0);
  // A reader over a missing file starts failed: eof stays false, tell and size are -1, and the
  // buffer is left untouched.
  EXPECT_FALSE(reader->eof());
  EXPECT_EQ(reader->tell(), -1);
  EXPECT_EQ(reader->size(), -1);
  EXPECT_EQ(buffer[0], 'x');
}

TEST(DataReader, EmptyStringReader) {
  StringDataReader reader("");
  EXPECT_EQ(reader.tell(), 0);
  unsigned char byte;
  reader.read(&byte, 1);
  EXPECT_EQ(reader.count(), 0);
  EXPECT_TRUE(reader.eof());
}

TEST(DataReader, StringReaderStopsAtNulMemoryReaderDoesNot) {
  const std::string bytes("AB\0CD", 5);
  StringDataReader text(bytes);
  // The string reader stops its data at the first NUL, giving size 2. The memory reader keeps all
  // five bytes.
  EXPECT_EQ(text.size(), 2);
  EXPECT_EQ(readText(&text, 5), "AB");
  MemoryDataReader memory(bytes);
  EXPECT_EQ(memory.size(), 5);
  EXPECT_EQ(readText(&memory, 5), bytes);
  const unsigned char raw[3] = {0, 1, 2};
  MemoryDataReader fromPointer(raw, 3);
  EXPECT_EQ(fromPointer.size(), 3);
  // A null pointer gives an empty reader whatever length is passed.
  MemoryDataReader fromNull(nullptr, 10);
  EXPECT_EQ(fromNull.size(), 0);
}

TEST(DataReader, FileReaderAcceptsPositionsPastTheEnd) {
  auto reader = readerKinds()[0].make("ABCDEF");
  // Only the file reader takes a target past the end. tell reports it, and remaining is clamped at
  // 0 rather than going negative.
  reader->seek(100, FROM_START);
  EXPECT_EQ(reader->tell(), 100);
  EXPECT_EQ(reader->remaining(), 0);
  // Reading there gets nothing and fails the reader.
  EXPECT_EQ(readText(reader.get(), 1), "");
  EXPECT_TRUE(reader->eof());
  EXPECT_EQ(reader->tell(), -1);

  // The string and memory readers refuse such a target.
  StringDataReader text("ABCDEF");
  text.seek(7, FROM_START);
  EXPECT_EQ(text.tell(), -1);
}

// Random sequences of operations compared with the standard streams that the
// readers model: std::ifstream for the file reader, std::istringstream for the
// in-memory readers. Reads cross the file reader's block boundaries.
TEST(DataReader, BehavesLikeTheStandardStreams) {
  // The fixed seed makes any failing trial repeat exactly.
  std::mt19937 random(20261211);
  // Three blocks plus 123 bytes means the data ends partway through a block.
  std::string bytes(3 * ANSIFileReader::BLOCK_SIZE + 123, '\0');
  for (char& c : bytes) c = static_cast<char>('A' + random() % 26);
  const std::string path = testsupport::scratchPath("spine-reader-random.bin");
  testsupport::writeWholeFile(path, bytes);
  const long long size = static_cast<long long>(bytes.size());

  for (int trial = 0; trial < 40; ++trial) {
    // Even trials test the file reader against ifstream, odd trials the memory reader against
    // istringstream.
    const bool file = trial % 2 == 0;
    std::unique_ptr<DataReader> reader(file ? DataReader::getDataReaderForFile(path)
                                            : new MemoryDataReader(bytes));
    std::unique_ptr<std::istream> reference;
    if (file) {
      reference.reset(new std::ifstream(path, std::ios::binary));
    } else {
      reference.reset(new std::istringstream(bytes));
    }
    for (int step = 0; step < 200; ++step) {
      SCOPED_TRACE("trial " + std::to_string(trial) + " step " + std::to_string(step));
      const int op = static_cast<int>(random() % 10);
      if (op < 6) {
        // One read in twelve is long, up to two thirds of the file, so it spans several blocks.
        // The others are under 200 bytes.
        const long long n = random() % 12 == 0 ? static_cast<long long>(random() % (2 * size / 3))
                                               : static_cast<long long>(random() % 200);
        // The extra element keeps data() usable when n is 0.
        std::vector<unsigned char> got(static_cast<std::size_t>(n) + 1, 0);
        std::vector<char> want(static_cast<std::size_t>(n) + 1, 0);
        reader->read(got.data(), n);
        reference->read(want.data(), static_cast<std::streamsize>(n));
        ASSERT_EQ(reader->count(), reference->gcount());
        ASSERT_EQ(0, std::memcmp(got.data(), want.data(), static_cast<std::size_t>(n)));
      } else {
        const int origin = static_cast<int>(random() % 3);
        // Start-relative offsets range from -10 to size+9. The other origins shift down by size/2,
        // so targets fall before the start, inside the data and past its end.
        const long long offset = static_cast<long long>(random() % (size + 20)) - 10 -
                                 (origin == FROM_START ? 0 : size / 2);
        reader->seek(offset, static_cast<STARTING_POINT>(origin));
        reference->seekg(offset, origin == FROM_CURRENT ? std::ios::cur
                                 : origin == FROM_END   ? std::ios::end
                                                        : std::ios::beg);
      }
      ASSERT_EQ(reader->eof(), reference->eof());
      // tellg returns -1 on a failed stream, which is what tell() must match.
      ASSERT_EQ(reader->tell(), static_cast<long long>(reference->tellg()));
    }
  }
}

namespace {

// A reader that does not know its size (a pipe, say): the bounded reads must
// take it in pieces and never trust a length field.
class UnsizedReader : public MemoryDataReader {
 public:
  using MemoryDataReader::MemoryDataReader;
  // Reporting -1 makes the bounded helpers treat the reader as unsized.
  long long size() override { return -1; }
};

}  // namespace

TEST(BoundedRead, LengthsFromTheDataNeverPassTheEnd) {
  using namespace zel::internal;
  MemoryDataReader sized(std::string(100, 'x'));
  // From offset 40 in 100 bytes, 60 remain.
  sized.seek(40, FROM_START);  // 60 bytes left
  EXPECT_TRUE(fitsRemaining(&sized, 60));
  EXPECT_FALSE(fitsRemaining(&sized, 61));
  EXPECT_FALSE(fitsRemaining(&sized, -1));
  // Only 60 / 16 = 3 items of width 16 fit, so the claimed count of 1000 drops to 3. A negative
  // count becomes 0.
  EXPECT_EQ(boundedCount(&sized, 1000, 16), 3);
  EXPECT_EQ(boundedCount(&sized, -5, 16), 0);
  EXPECT_EQ(boundedWidth(&sized, 999999), 60);
  EXPECT_FALSE(skipExactly(&sized, 61));
  EXPECT_EQ(sized.tell(), 40) << "a refused skip does not move";
  EXPECT_TRUE(skipExactly(&sized, 50));
  // After the skip of 50, 10 bytes remain, and a huge request returns just those.
  EXPECT_EQ(readUpTo(&sized, 1LL << 40).size(), 10u) << "as many as the reader holds";

  // Unknown size: a count is bounded by its field width only, and data are
  // read in pieces until the reader runs dry (no allocation from the length).
  const std::string bytes(3 * static_cast<std::size_t>(UNSIZED_READ_PIECE) / 2, 'y');
  UnsizedReader unsized(bytes);
  // With no size known, any length passes and a count is returned unchanged.
  EXPECT_TRUE(fitsRemaining(&unsized, 1LL << 40));
  EXPECT_EQ(boundedCount(&unsized, 999, 16), 999);
  const std::vector<char> all = readUpTo(&unsized, 1LL << 40);
  EXPECT_EQ(all.size(), bytes.size());
  UnsizedReader failed("");
  // A failed reader yields an empty result instead of a read.
  failed.seek(-1, FROM_START);
  EXPECT_TRUE(readUpTo(&failed, 10).empty());
}
