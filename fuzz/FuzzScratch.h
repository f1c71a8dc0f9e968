// A scratch file for the targets whose readers take paths only: one file per
// process, rewritten for each input (no new file, no unlink per input), in
// memory-backed /dev/shm where there is one, removed when the process ends
// normally.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace fuzzsupport {

class ScratchFile {
 public:
  explicit ScratchFile(const std::string& name)
      : path_(std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/vuziza-fuzz-" +
              name + "-" + std::to_string(static_cast<long>(::getpid()))) {}
  ~ScratchFile() { std::remove(path_.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::string& path() const { return path_; }

  // Replaces the file's contents with `size` bytes from `data`.
  const std::string& write(const void* data, size_t size) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path_;
  }
  const std::string& write(const std::string& bytes) { return write(bytes.data(), bytes.size()); }

 private:
  std::string path_;
};

}  // namespace fuzzsupport
