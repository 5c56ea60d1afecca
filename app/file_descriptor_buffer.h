#pragma once
// A stream buffer over a file descriptor that keeps the system's error number of a failed
// read or write, so that the program can say why its standard input or output failed.

#include <streambuf>
#include <vector>

namespace vadevuz {

// Reads from or writes to `fd` (not both) with read(2) and write(2), retrying after EINTR.
// A failure makes the stream fail as usual and is kept in Error(). Does not close `fd`.
class FileDescriptorBuffer final : public std::streambuf {
 public:
  enum class Direction { Input, Output };
  FileDescriptorBuffer(int fd, Direction direction);
  ~FileDescriptorBuffer() override;
  FileDescriptorBuffer(const FileDescriptorBuffer&) = delete;
  FileDescriptorBuffer& operator=(const FileDescriptorBuffer&) = delete;

  // errno of the first failed read or write; 0 while none failed.
  int Error() const { return error_; }

 protected:
  int_type underflow() override;
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool WritePending();

  int fd_;
  int error_ = 0;
  std::vector<char> buffer_;
};

}  // namespace vadevuz
