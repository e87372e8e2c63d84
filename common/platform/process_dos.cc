// The process of a DOS run: the host platform's services, the command tail
// and the environment read from the program segment prefix, and the clock
// of INT 21h 2Ah and 2Ch.
#include <cstring>

#include "dos_calls.h"
#include "dos_ending.h"
#include "far_memory.h"
#include "files_dos.h"
#include "platform.h"
#include "prefix_segment.h"
#include "terminal_dos.h"

namespace bbs {

namespace {

// The prefix's fields: the environment's segment, the tail's length and bytes.
constexpr std::uint16_t kEnvironmentSegment = 0x2C, kTailLength = 0x80, kTail = 0x81;
// DOS keeps the environment within 32 KiB.
constexpr std::uint16_t kLargestEnvironment = 0x8000;

class DosClock : public Clock {
 public:
  ClockReading now() override {
    // The date again after the time: a run across midnight takes the day
    // the time belongs to.
    dos::Date date = dos::date();
    dos::Time time = dos::time();
    if (time.hour == 0 && time.minute == 0) date = dos::date();
    return ClockReading{date.year,   date.month,  date.day,       time.hour,
                        time.minute, time.second, time.hundredths};
  }
};

// NAME=value entries, each ended by a zero byte, the block by one more.
class DosEnvironment : public Environment {
 public:
  DosEnvironment() {
    std::uint16_t segment = 0;
    dos::copy_from_far(dos_prefix_segment, kEnvironmentSegment, &segment, 2);
    if (segment == 0) return;
    // Byte by byte up to the second zero of a pair, the first one kept:
    // the block is a few hundred bytes, read once.
    char previous = 1;
    for (std::uint16_t at = 0; at < kLargestEnvironment; ++at) {
      char c = 0;
      dos::copy_from_far(segment, at, &c, 1);
      if (c == 0 && previous == 0) return;
      block_ += c;
      previous = c;
    }
  }

  // Walked as C strings: the block keeps the zero that ends its last entry,
  // and a string's own scans cost the code segment more.
  std::optional<std::string> get(std::string_view name) override {
    for (const char* entry = block_.c_str(); entry < block_.c_str() + block_.size();) {
      std::size_t length = std::strlen(entry);
      if (length > name.size() && std::string_view(entry, name.size()) == name &&
          entry[name.size()] == '=')
        return std::string(entry + name.size() + 1, length - name.size() - 1);
      entry += length + 1;
    }
    return std::nullopt;
  }

 private:
  std::string block_;
};

}  // namespace

struct HostPlatform::Services {
  DosFileSystem files;
  DosTerminal terminal;
  DosClock clock;
  DosEnvironment environment;
};

HostPlatform::HostPlatform() : services_(std::make_unique<Services>()) {
  clean_up_at_run_end([](void* files) { static_cast<DosFileSystem*>(files)->end_of_run(); },
                      &services_->files);
}

HostPlatform::~HostPlatform() {
  clean_up_at_run_end(nullptr, nullptr);
}

// The bytes after the program's name as the command interpreter passed
// them, up to the CR that ends them.
std::string HostPlatform::command_tail(int, char**) const {
  std::uint8_t length = 0;
  dos::copy_from_far(dos_prefix_segment, kTailLength, &length, 1);
  char tail[128];
  if (length > 127) length = 127;
  dos::copy_from_far(dos_prefix_segment, kTail, tail, length);
  std::string_view text(tail, length);
  return std::string(text.substr(0, text.find('\r')));
}

Platform HostPlatform::platform() {
  return Platform{&services_->files, &services_->terminal, &services_->clock,
                  &services_->environment};
}

}  // namespace bbs
