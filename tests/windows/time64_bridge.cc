// A preload for the 32-bit Wine loader: Debian's 32-bit Wine reads the clock
// through the C library's 64-bit-time entry, which the 32-bit libfaketime
// does not replace, so the runs would see the real date. This entry hands
// the call to the plain clock_gettime, which libfaketime (preloaded after
// this) does replace. Built without the C library: it only forwards.
extern "C" {

struct Timespec32 {
  long seconds;
  long nanoseconds;
};
// The C library's 64-bit-time layout on a little-endian 32-bit machine.
struct Timespec64 {
  long long seconds;
  long nanoseconds;
  long padding;
};

int clock_gettime(int clock, Timespec32* now);

int __clock_gettime64(int clock, Timespec64* now) {
  Timespec32 short_now;
  int status = clock_gettime(clock, &short_now);
  if (status == 0) {
    now->seconds = short_now.seconds;
    now->nanoseconds = short_now.nanoseconds;
    now->padding = 0;
  }
  return status;
}
}
