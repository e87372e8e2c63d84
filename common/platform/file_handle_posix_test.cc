// Each descriptor has one owner: a copy of a file handle or of the walk's
// folder descriptor would close it twice, so neither may be copied.
#include "file_handle_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <type_traits>
#include <utility>

#include "walk_posix.h"

namespace bbs {
namespace {

static_assert(!std::is_copy_constructible_v<PosixFile>);
static_assert(!std::is_copy_assignable_v<PosixFile>);
static_assert(!std::is_copy_constructible_v<Descriptor>);
static_assert(!std::is_copy_assignable_v<Descriptor>);

TEST(DescriptorOwners, AMovedDescriptorIsClosedOnceByItsNewOwner) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ::close(fds[1]);
  {
    Descriptor first(fds[0]);
    Descriptor second(std::move(first));
    EXPECT_EQ(first.fd, -1);
    EXPECT_EQ(second.fd, fds[0]);
  }
  // The new owner closed it; the old one left it alone.
  EXPECT_EQ(fcntl(fds[0], F_GETFD), -1);
}

}  // namespace
}  // namespace bbs
