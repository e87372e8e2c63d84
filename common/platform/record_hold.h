// The hold of a run on bytes of an open file (a caller's status from its
// read to its write-back) against every other run's hold of them.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace bbs {

// Takes an open-file-description lock on the bytes, trying again with a
// growing pause until `wait` has passed; a write lock where the file is
// open for writing. 0 when held, or where the file system keeps no such
// locks (there is nothing to hold); EAGAIN when another still holds them;
// else the error of the call.
int hold_file_bytes(int fd, std::uint64_t offset, std::uint64_t count,
                    std::chrono::milliseconds wait);

// The reason given when another still holds them at the end of the wait.
std::string still_held(std::chrono::milliseconds wait);

}  // namespace bbs
