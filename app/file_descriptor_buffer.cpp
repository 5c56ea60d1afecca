/*
 * Moves bytes between a file descriptor and a stream through one buffer, in a single direction,
 * and keeps the errno of the first failure. Only an output buffer has a put area, so a null
 * pbase() marks an input one. Once error_ is set it stays set, and no further read or write is
 * tried.
 */
#include "app/file_descriptor_buffer.h"

#include <unistd.h>

#include <cerrno>

namespace vadevuz {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

}  // namespace

FileDescriptorBuffer::FileDescriptorBuffer(int fd, Direction direction)
    : fd_(fd), buffer_(kBufferSize) {
  if (direction == Direction::Output) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
  } else {
    setg(buffer_.data(), buffer_.data(), buffer_.data());
  }
}

FileDescriptorBuffer::~FileDescriptorBuffer() {
  if (pbase() != nullptr) WritePending();
}

FileDescriptorBuffer::int_type FileDescriptorBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (error_ != 0) return traits_type::eof();
  ssize_t n;
  do {
    n = ::read(fd_, buffer_.data(), buffer_.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) error_ = errno;
  if (n <= 0) return traits_type::eof();
  setg(buffer_.data(), buffer_.data(), buffer_.data() + n);
  return traits_type::to_int_type(*gptr());
}

bool FileDescriptorBuffer::WritePending() {
  const char* next = pbase();
  while (next < pptr() && error_ == 0) {
    const ssize_t n = ::write(fd_, next, static_cast<std::size_t>(pptr() - next));
    if (n >= 0) {
      // A write may take fewer bytes than it was given, so the loop continues behind them.
      next += n;
    } else if (errno != EINTR) {
      error_ = errno;
    }
  }
  // What could not be written is dropped: the stream has failed.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return error_ == 0;
}

FileDescriptorBuffer::int_type FileDescriptorBuffer::overflow(int_type c) {
  if (pbase() == nullptr || !WritePending()) return traits_type::eof();
  // Called with eof, this is only a request to make room, so success is reported without storing a
  // character.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int FileDescriptorBuffer::sync() {
  if (pbase() == nullptr) return 0;
  return WritePending() ? 0 : -1;
}

}  // namespace vadevuz
