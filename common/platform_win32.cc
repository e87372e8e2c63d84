// The services of a Windows machine: files with real share modes, the
// console through its own calls, the command tail out of the process's
// command line, the local time of the system.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "dos_path.h"
#include "errors_win32.h"
#include "exit_status.h"
#include "file_kind_win32.h"
#include "platform.h"
#include "process_win32.h"
#include "terminal_win32.h"

namespace bbs {

namespace {

// The path as the system sees it from the run's current directory.
std::string absolute_path(const std::string& native) {
  char whole[MAX_PATH * 4];
  DWORD length = GetFullPathNameA(native.c_str(), sizeof whole, whole, nullptr);
  if (length == 0 || length >= sizeof whole) return native;
  return std::string(whole, length);
}

// The system's own words for an error code, without the line end it adds.
std::string system_reason(DWORD code) {
  char* text = nullptr;
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason =
      length > 0 && text ? std::string(text, length) : "error " + std::to_string(code);
  if (text) LocalFree(text);
  while (!reason.empty() &&
         (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
    reason.pop_back();
  return reason;
}

// Keeps the system's account of a failure beside the kind it reports.
struct FailureNotes {
  SystemAccount latest;
  FsError noted(DWORD code, const std::string& native) {
    latest = SystemAccount{win32_error_kind(code), absolute_path(native), system_reason(code)};
    return latest.kind;
  }
  FsError noted(FsError kind, const std::string& native, const char* reason) {
    latest = SystemAccount{kind, absolute_path(native), reason};
    return kind;
  }
  FsError last_error(const std::string& native) { return noted(GetLastError(), native); }
  FsError unresolved(const ResolvedPath& resolved, std::string_view path) {
    DWORD code = resolved.error == FsError::BadName ? ERROR_INVALID_NAME : ERROR_PATH_NOT_FOUND;
    noted(code, std::string(path));
    latest.kind = resolved.error;
    return resolved.error;
  }
};

// Offsets of a read or write go in the OVERLAPPED record; on a handle opened
// for synchronous use the call still waits for its end.
OVERLAPPED at_offset(std::uint64_t offset) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset & 0xffffffffu);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return where;
}

constexpr std::size_t kLargestTransfer = 1u << 30;

class WindowsFile : public FileHandle {
 public:
  WindowsFile(HANDLE handle, std::string native, FailureNotes* notes)
      : handle_(handle), native_(std::move(native)), notes_(notes) {}
  ~WindowsFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

  FsError size(std::uint64_t* bytes) override {
    *bytes = 0;
    if (!on_disk()) return FsError::None;
    LARGE_INTEGER length;
    if (!GetFileSizeEx(handle_, &length)) return notes_->last_error(native_);
    *bytes = static_cast<std::uint64_t>(length.QuadPart);
    return FsError::None;
  }

  FsError read_at(std::uint64_t offset, std::uint8_t* data, std::size_t count,
                  std::size_t* got) override {
    *got = 0;
    while (*got < count) {
      OVERLAPPED where = at_offset(offset + *got);
      DWORD n = 0;
      DWORD ask = static_cast<DWORD>(std::min(count - *got, kLargestTransfer));
      if (!ReadFile(handle_, data + *got, ask, &n, &where)) {
        if (GetLastError() == ERROR_HANDLE_EOF) break;
        return notes_->last_error(native_);
      }
      if (n == 0) break;
      *got += n;
    }
    return FsError::None;
  }

  FsError write_at(std::uint64_t offset, const std::uint8_t* data, std::size_t count,
                   std::size_t* put) override {
    return write_all(data, count, put,
                     [offset](std::size_t done) { return at_offset(offset + done); });
  }

  // The offset of all ones writes at the end of the file as it stands, in
  // one step, as a handle opened with FILE_APPEND_DATA alone would; the
  // file pointer is left after the bytes written.
  FsError append(const std::uint8_t* data, std::size_t count, std::size_t* put,
                 std::uint64_t* at) override {
    FsError error =
        write_all(data, count, put, [](std::size_t) { return at_offset(~std::uint64_t{0}); });
    if (error != FsError::None) return error;
    LARGE_INTEGER none{};
    LARGE_INTEGER end{};
    if (!SetFilePointerEx(handle_, none, &end, FILE_CURRENT)) return notes_->last_error(native_);
    *at = static_cast<std::uint64_t>(end.QuadPart) - *put;
    return FsError::None;
  }

  FsError truncate(std::uint64_t bytes) override {
    if (!on_disk()) return FsError::None;
    // Already that long: nothing to ask of a disk that may be full.
    LARGE_INTEGER length;
    if (GetFileSizeEx(handle_, &length) && static_cast<std::uint64_t>(length.QuadPart) == bytes)
      return FsError::None;
    // Reads and writes name their own offsets, so moving the file pointer
    // to the new end disturbs none of them.
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(bytes);
    if (!SetFilePointerEx(handle_, end, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_))
      return notes_->last_error(native_);
    return FsError::None;
  }

  FsError close() override {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(handle)) return notes_->last_error(native_);
    return FsError::None;
  }

  // The same volume and file index as the file the path names now.
  FsError still_named(std::string_view path, bool* same) override {
    *same = false;
    ResolvedPath resolved = resolve_dos_path(path);
    if (resolved.error != FsError::None) return resolved.error;
    HANDLE named = CreateFileA(resolved.native.c_str(), 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (named == INVALID_HANDLE_VALUE) {
      DWORD code = GetLastError();
      return code == ERROR_FILE_NOT_FOUND ? FsError::None : win32_error_kind(code);
    }
    BY_HANDLE_FILE_INFORMATION mine;
    BY_HANDLE_FILE_INFORMATION theirs;
    bool known =
        GetFileInformationByHandle(handle_, &mine) && GetFileInformationByHandle(named, &theirs);
    FsError error = known ? FsError::None : notes_->last_error(native_);
    CloseHandle(named);
    *same = known && mine.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber &&
            mine.nFileIndexHigh == theirs.nFileIndexHigh &&
            mine.nFileIndexLow == theirs.nFileIndexLow;
    return error;
  }

 private:
  // Writes in pieces a single call can carry, each at the place `where`
  // gives for the bytes already written.
  template <typename Where>
  FsError write_all(const std::uint8_t* data, std::size_t count, std::size_t* put, Where where) {
    *put = 0;
    while (*put < count) {
      OVERLAPPED place = where(*put);
      DWORD n = 0;
      DWORD ask = static_cast<DWORD>(std::min(count - *put, kLargestTransfer));
      if (!WriteFile(handle_, data + *put, ask, &n, &place)) {
        // Whatever went before the refusal stands; the caller judges it.
        if (*put > 0) return FsError::None;
        return notes_->last_error(native_);
      }
      if (n == 0) break;
      *put += n;
    }
    return FsError::None;
  }

  bool on_disk() const { return GetFileType(handle_) == FILE_TYPE_DISK; }

  HANDLE handle_;
  std::string native_;
  FailureNotes* notes_;
};

DWORD desired_access(OpenAccess access) {
  switch (access) {
    case OpenAccess::ReadWrite:
      return GENERIC_READ | GENERIC_WRITE;
    case OpenAccess::WriteOnly:
      return GENERIC_WRITE;
    case OpenAccess::ReadOnly:
      return GENERIC_READ;
  }
  return GENERIC_READ;
}

// Deny-none lets the others read, write and delete; the compatibility mode
// of the batch file lets them only read it while it is being written, and
// lets it be moved into place while still open.
DWORD share_mode(Opening opening) {
  if (opening == Opening::NewBatch) return FILE_SHARE_READ | FILE_SHARE_DELETE;
  return FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
}

// How often a batch file's name that keeps holding a link is cleared again
// before the opening gives up.
constexpr int kLooks = 16;

class WindowsFileSystem : public FileSystem {
 public:
  // A host file is opened as it is; a log or the batch file is created when
  // absent, and opened without following a reparse point at its name. What
  // the batch file's name held (a file that a run which was killed left;
  // another holder keeps it out by its share mode) is taken over, but a
  // link there is removed first, never written through.
  FsError open(std::string_view path, OpenAccess access, Opening opening,
               std::unique_ptr<FileHandle>* file) override {
    ResolvedPath resolved = resolve_dos_path(path);
    if (resolved.error != FsError::None) return notes_.unresolved(resolved, path);
    DWORD disposition = opening == Opening::Existing ? OPEN_EXISTING : OPEN_ALWAYS;
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    if (opening != Opening::Existing) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    for (int look = 0; look < kLooks; ++look) {
      HANDLE handle = CreateFileA(resolved.native.c_str(), desired_access(access),
                                  share_mode(opening), nullptr, disposition, flags, nullptr);
      if (handle == INVALID_HANDLE_VALUE) return notes_.last_error(resolved.native);
      auto opened = std::make_unique<WindowsFile>(handle, resolved.native, &notes_);
      BY_HANDLE_FILE_INFORMATION info{};
      DWORD type = GetFileType(handle);
      if (type == FILE_TYPE_DISK && !GetFileInformationByHandle(handle, &info))
        return notes_.last_error(resolved.native);
      FsError kind = opened_file_kind(type, info, opening);
      if (kind == FsError::AccessDenied && opening == Opening::NewBatch &&
          !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        opened.reset();
        if (!DeleteFileA(resolved.native.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
          return notes_.last_error(resolved.native);
        continue;
      }
      if (kind != FsError::None)
        return notes_.noted(
            kind, resolved.native,
            "not a plain file of its own (a device, a pipe, a link or a second name)");
      if (opening == Opening::NewBatch) {
        if (FsError error = opened->truncate(0); error != FsError::None) return error;
      }
      *file = std::move(opened);
      return FsError::None;
    }
    return FsError::ShareViolation;
  }

  FsError probe(std::string_view path, FileProbe* found) override {
    *found = FileProbe{};
    ResolvedPath resolved = resolve_dos_path(path);
    if (resolved.error != FsError::None) return notes_.unresolved(resolved, path);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(resolved.native.c_str(), GetFileExInfoStandard, &data)) {
      if (GetLastError() == ERROR_FILE_NOT_FOUND) return FsError::None;
      return notes_.last_error(resolved.native);
    }
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      return notes_.noted(ERROR_ACCESS_DENIED, resolved.native);
    found->exists = true;
    found->bytes = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return FsError::None;
  }

  FsError rename(std::string_view from, std::string_view to) override {
    ResolvedPath source = resolve_dos_path(from);
    if (source.error != FsError::None) return notes_.unresolved(source, from);
    ResolvedPath target = resolve_dos_path(to);
    if (target.error != FsError::None) return notes_.unresolved(target, to);
    if (!MoveFileExA(source.native.c_str(), target.native.c_str(), MOVEFILE_REPLACE_EXISTING))
      return notes_.last_error(target.native);
    return FsError::None;
  }

  // The last name as the directory holds it; the rest stays as given.
  std::string spelled(std::string_view path) override {
    ResolvedPath resolved = resolve_dos_path(path);
    if (resolved.error != FsError::None || resolved.native.find_first_of("*?") != std::string::npos)
      return std::string(path);
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(resolved.native.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return std::string(path);
    FindClose(find);
    std::size_t name = resolved.native.find_last_of("\\/:");
    name = name == std::string::npos ? 0 : name + 1;
    return resolved.native.substr(0, name) + entry.cFileName;
  }

  bool is_directory(std::string_view path) override {
    ResolvedPath resolved = resolve_dos_path(path);
    if (resolved.error != FsError::None) return false;
    DWORD attributes = GetFileAttributesA(resolved.native.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

  FsError remove(std::string_view path) override {
    ResolvedPath resolved = resolve_dos_path(path);
    if (resolved.error != FsError::None) return notes_.unresolved(resolved, path);
    if (!DeleteFileA(resolved.native.c_str())) return notes_.last_error(resolved.native);
    return FsError::None;
  }

  SystemAccount last_failure() override { return notes_.latest; }

 private:
  FailureNotes notes_;
};

// The console's window as a device; rows and columns count from the
// window's top left corner as it stood when the run began.
class WindowsConsoleDevice : public ConsoleDevice {
 public:
  WindowsConsoleDevice(HANDLE out, SMALL_RECT window) : out_(out), window_(window) {}

  void put_glyphs(int row, int column, std::u16string_view glyphs,
                  std::uint16_t attribute) override {
    COORD at = place(row, column);
    DWORD done = 0;
    std::wstring wide(glyphs.begin(), glyphs.end());
    WriteConsoleOutputCharacterW(out_, wide.data(), static_cast<DWORD>(wide.size()), at, &done);
    FillConsoleOutputAttribute(out_, attribute, static_cast<DWORD>(wide.size()), at, &done);
  }

  void blank(int row, int column, int count, std::uint16_t attribute) override {
    if (count <= 0) return;
    COORD at = place(row, column);
    DWORD done = 0;
    FillConsoleOutputCharacterW(out_, L' ', static_cast<DWORD>(count), at, &done);
    FillConsoleOutputAttribute(out_, attribute, static_cast<DWORD>(count), at, &done);
  }

  void scroll_up(int top, int bottom, std::uint16_t attribute) override {
    SMALL_RECT region{window_.Left, static_cast<SHORT>(window_.Top + top), window_.Right,
                      static_cast<SHORT>(window_.Top + bottom)};
    SMALL_RECT moved = region;
    moved.Top = static_cast<SHORT>(moved.Top + 1);
    CHAR_INFO fill{};
    fill.Char.UnicodeChar = L' ';
    fill.Attributes = attribute;
    ScrollConsoleScreenBufferW(out_, &moved, &region, place(top, 0), &fill);
  }

  void bell() override {
    DWORD done = 0;
    WriteConsoleW(out_, L"\a", 1, &done, nullptr);
  }

  void settle(int row, int column, std::uint16_t attribute) override {
    SetConsoleCursorPosition(out_, place(row, column));
    SetConsoleTextAttribute(out_, attribute);
  }

 private:
  COORD place(int row, int column) const {
    return COORD{static_cast<SHORT>(window_.Left + column), static_cast<SHORT>(window_.Top + row)};
  }

  HANDLE out_;
  SMALL_RECT window_;
};

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

// Keys that make no key press of their own.
bool shift_key(WORD key) {
  return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL ||
         key == VK_NUMLOCK || key == VK_SCROLL || key == VK_LWIN || key == VK_RWIN;
}

// False when the stream refused the bytes; console output does not fail the run.
bool write_all(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD n = 0;
    DWORD ask = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kLargestTransfer));
    if (!WriteFile(handle, bytes.data(), ask, &n, nullptr) || n == 0) return false;
    bytes.remove_prefix(n);
  }
  return true;
}

class WindowsTerminal;

// The terminal whose gathered output the console control handler writes out.
std::atomic<WindowsTerminal*> ending_terminal{nullptr};

// The gathered bytes are shared with the console control handler's thread.
class GatheredHeld {
 public:
  explicit GatheredHeld(CRITICAL_SECTION* lock) : lock_(lock) { EnterCriticalSection(lock_); }
  ~GatheredHeld() { LeaveCriticalSection(lock_); }
  GatheredHeld(const GatheredHeld&) = delete;
  GatheredHeld& operator=(const GatheredHeld&) = delete;

 private:
  CRITICAL_SECTION* lock_;
};

class WindowsTerminal : public Terminal {
 public:
  WindowsTerminal() : out_(GetStdHandle(STD_OUTPUT_HANDLE)), in_(GetStdHandle(STD_INPUT_HANDLE)) {
    InitializeCriticalSection(&lock_);
    if (!output_is_terminal()) {
      ending_terminal = this;
      SetConsoleCtrlHandler(write_gathered_on_ending, TRUE);
    }
  }

  bool output_is_terminal() override { return is_console(out_); }
  bool input_is_terminal() override { return is_console(in_); }
  // The glyphs reach the console as UTF-16, whatever its code page.
  bool utf8() override { return true; }

  TerminalSize size() override {
    TerminalSize result;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(out_, &info)) {
      result.rows = info.srWindow.Bottom - info.srWindow.Top + 1;
      result.columns = info.srWindow.Right - info.srWindow.Left + 1;
    }
    return result;
  }

  std::optional<CursorPosition> cursor_position() override {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out_, &info)) return std::nullopt;
    CursorPosition at;
    at.row = info.dwCursorPosition.Y - info.srWindow.Top + 1;
    at.column = info.dwCursorPosition.X - info.srWindow.Left + 1;
    if (at.row < 1 || at.column < 1) return std::nullopt;
    return at;
  }

  ~WindowsTerminal() override {
    if (ending_terminal == this) {
      SetConsoleCtrlHandler(write_gathered_on_ending, FALSE);
      ending_terminal = nullptr;
    }
    flush();
    DeleteCriticalSection(&lock_);
  }

  // Redirected output gathers into writes of up to 64 KiB; on a console
  // (plain lines only: the screen is drawn through the console device) each
  // goes at once.
  void write(std::string_view bytes) override {
    if (output_is_terminal()) {
      write_all(out_, bytes);
      return;
    }
    GatheredHeld held(&lock_);
    if (gathered_.size() + bytes.size() > kGatherCapacity) flush();
    if (ended_ || bytes.size() >= kGatherCapacity) {
      write_all(out_, bytes);
      return;
    }
    gathered_ += bytes;
  }

  void flush() override {
    GatheredHeld held(&lock_);
    write_all(out_, gathered_);
    gathered_.clear();
  }

  // What is written after the ending event goes out at once: the system may
  // end the run at any moment now.
  void write_out_on_ending() {
    GatheredHeld held(&lock_);
    flush();
    ended_ = true;
  }

  bool plain_line(StandardStream stream, std::string_view text) override {
    std::string line = std::string(text) + "\r\n";
    // After what the console has gathered, wherever the two streams go.
    flush();
    HANDLE to = stream == StandardStream::Output ? out_ : GetStdHandle(STD_ERROR_HANDLE);
    return write_all(to, line);
  }

  void wait_for_key() override {
    flush();
    Sleep(kPauseMs);
    FlushConsoleInputBuffer(in_);
    INPUT_RECORD record;
    DWORD n = 0;
    while (ReadConsoleInputW(in_, &record, 1, &n) && n == 1) {
      if (record.EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
      if (key.bKeyDown && !shift_key(key.wVirtualKeyCode)) return;
    }
  }

  // The console's window as it stood when the screen was placed on it: rows
  // count from its top then.
  ConsoleDevice* console_device() override {
    if (!output_is_terminal()) return nullptr;
    if (!device_) {
      CONSOLE_SCREEN_BUFFER_INFO info{};
      GetConsoleScreenBufferInfo(out_, &info);
      device_ = std::make_unique<WindowsConsoleDevice>(out_, info.srWindow);
    }
    return device_.get();
  }

 private:
  static constexpr DWORD kPauseMs = 100;
  static constexpr std::size_t kGatherCapacity = 64 * 1024;
  CRITICAL_SECTION lock_;
  std::string gathered_;
  bool ended_ = false;
  HANDLE out_;
  HANDLE in_;
  std::unique_ptr<WindowsConsoleDevice> device_;
};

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

BOOL WINAPI write_gathered_on_ending(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    if (WindowsTerminal* terminal = ending_terminal) terminal->write_out_on_ending();
  }
  return FALSE;
}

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
