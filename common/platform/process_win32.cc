// The process of a Windows machine: the host platform's services made in
// their order, the command tail out of the whole command line, variables of
// the environment block and the local time of the system.
#include "process_win32.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "exit_status.h"
#include "files_win32.h"
#include "platform.h"
#include "terminal_win32.h"

namespace bbs {

std::string command_tail_of_line(std::string_view command_line) {
  std::size_t end = 0;
  if (!command_line.empty() && command_line[0] == '"') {
    end = command_line.find('"', 1);
    end = end == std::string_view::npos ? command_line.size() : end + 1;
  } else {
    end = command_line.find_first_of(" \t");
    if (end == std::string_view::npos) end = command_line.size();
  }
  return std::string(command_line.substr(end));
}

std::optional<std::string> environment_value(const char* block, std::string_view name) {
  if (!block) return std::nullopt;
  for (const char* entry = block; *entry; entry += std::strlen(entry) + 1) {
    std::string_view text(entry);
    // The hidden entries of the drives' directories ("=C:=C:\...") start
    // with the separator itself; their names run to the next one.
    std::size_t equals = text.find('=', 1);
    if (equals == std::string_view::npos) continue;
    if (text.substr(0, equals) == name) return std::string(text.substr(equals + 1));
  }
  return std::nullopt;
}

namespace {

class WindowsClock : public Clock {
 public:
  ClockReading now() override {
    SYSTEMTIME local;
    GetLocalTime(&local);
    ClockReading reading;
    reading.year = local.wYear;
    reading.month = local.wMonth;
    reading.day = local.wDay;
    reading.hour = local.wHour;
    reading.minute = local.wMinute;
    reading.second = std::min<int>(local.wSecond, 59);
    reading.hundredths = local.wMilliseconds / 10;
    return reading;
  }
};

class WindowsEnvironment : public Environment {
 public:
  std::optional<std::string> get(std::string_view name) override {
    char* block = GetEnvironmentStringsA();
    std::optional<std::string> value = environment_value(block, name);
    if (block) FreeEnvironmentStringsA(block);
    return value;
  }
};

// A standard handle that the run was started without (none, or one already
// closed whose number a new file could take) is given the NUL device before
// anything else is opened, so that console output can reach no file.
void open_missing_standard_handles() {
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    HANDLE handle = GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
      SetLastError(ERROR_SUCCESS);
      if (GetFileType(handle) != FILE_TYPE_UNKNOWN || GetLastError() == ERROR_SUCCESS) continue;
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE null =
        CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (null == INVALID_HANDLE_VALUE) ExitProcess(kExitUnforeseenFailure);
    SetStdHandle(which, null);
  }
}

struct StandardHandles {
  StandardHandles() { open_missing_standard_handles(); }
};

}  // namespace

struct HostPlatform::Services {
  StandardHandles handles;  // first: the terminal takes the handles as they are then
  WindowsFileSystem files;
  WindowsTerminal terminal;
  WindowsClock clock;
  WindowsEnvironment environment;
};

HostPlatform::HostPlatform() : services_(std::make_unique<Services>()) {
  // A drive that is not ready must fail the opening, not ask the operator.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

HostPlatform::~HostPlatform() = default;

// The system hands over the whole line; the words of argv are not used.
std::string HostPlatform::command_tail(int, char**) const {
  return command_tail_of_line(GetCommandLineA());
}

Platform HostPlatform::platform() {
  return Platform{&services_->files, &services_->terminal, &services_->clock,
                  &services_->environment};
}

}  // namespace bbs
