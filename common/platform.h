// The seam between the programs and the operating system. Everything that
// touches files, the terminal, the keyboard, the clock or the environment goes
// through these interfaces; each platform implements them in its own file.
#pragma once

#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"
#include "opening.h"

namespace bbs {

// An open file, reached at explicit byte offsets (0-based). Destroying it
// closes it and ignores any error; close() reports one.
class FileHandle {
 public:
  virtual ~FileHandle() = default;
  virtual FsError size(std::uint64_t* bytes) = 0;
  // Reads up to `count` bytes; fewer at the end of the file.
  virtual FsError read_at(std::uint64_t offset, std::uint8_t* data, std::size_t count,
                          std::size_t* got) = 0;
  // A short count without an error is for the caller to judge (a full disk).
  virtual FsError write_at(std::uint64_t offset, const std::uint8_t* data, std::size_t count,
                           std::size_t* put) = 0;
  // Writes at the end of the file as it stands at that moment, in one step
  // that no other program's append can come between; `at` gets the offset
  // where the first byte went.
  virtual FsError append(const std::uint8_t* data, std::size_t count, std::size_t* put,
                         std::uint64_t* at) = 0;
  virtual FsError truncate(std::uint64_t bytes) = 0;
  virtual FsError close() = 0;
  // Whether the path still names this file (another program may have put a
  // file of its own there since it was opened).
  virtual FsError still_named(std::string_view path, bool* same) = 0;
  // Before this file takes the place of the one at the path: AccessDenied
  // when the run may not write that one. When that one belongs to the user
  // running or to the system's administrator, this one takes its mode (never
  // writable by all users) and, where the system lets it, its group.
  virtual FsError take_place_of(std::string_view path) {
    (void)path;
    return FsError::None;
  }
  // Holds the `count` bytes from `offset` on against every other holder of
  // any of them (a run on another node changing the same record) until the
  // file is closed, waiting up to `wait` for one that holds them now;
  // ShareViolation when it still does then. The host itself takes no such
  // hold. Where the system keeps no holds the call holds nothing.
  virtual FsError hold_bytes(std::uint64_t offset, std::uint64_t count,
                             std::chrono::milliseconds wait) {
    (void)offset;
    (void)count;
    (void)wait;
    return FsError::None;
  }
};

// What is at a path, found without opening or creating anything.
struct FileProbe {
  bool exists = false;
  std::uint64_t bytes = 0;
};

// The system's own account of a failure it reported: the path it was given,
// made absolute, and its reason in its own words ("Permission denied").
struct SystemAccount {
  FsError kind = FsError::None;  // None: no failure noted
  std::string path;
  std::string reason;
  // How long the run waited for another program to let the file go before
  // it gave up; 0 when it did not wait.
  std::uint32_t waited_ms = 0;
};

// How much memory a run's large transfers may take: a scan's blocks are at
// most `largest_read` bytes, their storage aligned to `read_alignment`, and
// a file nobody reads while it is written goes in pieces of at most
// `largest_write`. A system that gives a program only a small data segment
// (DOS) keeps them small; elsewhere the callers' own sizes hold.
struct TransferLimits {
  std::size_t largest_read = SIZE_MAX;
  std::size_t read_alignment = 4096;
  std::size_t largest_write = SIZE_MAX;
};

// A directory in which a user other than the administrator and the user
// running may put a file of his own in the place of one that the run writes.
struct SwappableDirectory {
  std::string path;    // absolute, as the system names it
  std::string reason;  // "writable by all users and not sticky"
  // Owned by such a user, who may change its mode as he likes: no mode the
  // operator sets makes it safe.
  bool foreign_owner = false;
};

// Paths are given as the programs form them: DOS style, backslashes as
// separators, any case. A log that does not exist is created under the
// spelling given; an Existing file that is not there is FileNotFound. A name
// that is a device, a pipe or a socket is refused (DeviceError) without
// waiting for the other end.
//
// A name the run writes through (any opening but a read-only Existing one) is
// checked first, so that another user of a shared home cannot turn the
// write elsewhere: a symbolic link is followed only when it belongs to the
// administrator or to the user running, the file must be a plain one, and
// it must be the same file after the opening as the name showed before; a
// Log must have no second link (AccessDenied otherwise). A NewBatch opening
// is refused with ShareViolation while a run of the same user holds the
// file at that name; anything else found there (a run that was killed left
// it, another user put it there, a link) is removed and a new file made in
// its place, or refused (AccessDenied) where the directory allows no removal.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual FsError open(std::string_view path, OpenAccess access, Opening opening,
                       std::unique_ptr<FileHandle>* file) = 0;
  // A directory at the path is refused like an opening of it.
  virtual FsError probe(std::string_view path, FileProbe* found) = 0;
  // A name that is a device or a pipe is refused (DeviceError).
  virtual FsError remove(std::string_view path) = 0;
  // Moves the file to the new name in one step, replacing what is there (a
  // link is replaced, not followed). The file may still be open in the compatibility mode.
  virtual FsError rename(std::string_view from, std::string_view to) = 0;
  // The path that names the file there under its own spelling (a DOS tree's
  // PRESCAN.BAT for PreScan.bat), so that a file put there anew keeps it;
  // the path as given when there is none or the system ignores case.
  virtual std::string spelled(std::string_view path) { return std::string(path); }
  // Every name in the path's directory that DOS would read as the path's
  // (PreScan.bat and PRESCAN.BAT side by side in a tree DOS wrote), the
  // spelling that spelled() gives first; empty when there is none.
  // A system that ignores case holds one at most. Where the probe fails, the
  // name is given all the same, so that its removal reports the failure.
  virtual std::vector<std::string> spellings(std::string_view path) {
    FileProbe found;
    if (probe(path, &found) == FsError::None && !found.exists) return {};
    return {spelled(path)};
  }
  // The home, as the start-up found it (HOMEPATH, a separator added): the
  // names under it are reached from it, and its owner and device are the
  // ones a user file to be written must share.
  virtual void set_home(std::string_view home_path) { (void)home_path; }
  // Whether the path names an existing directory; a file system that cannot
  // tell says no.
  virtual bool is_directory(std::string_view path) {
    (void)path;
    return false;
  }
  // The account of the latest failure that this file system or a file it
  // opened reported; kind None when the platform keeps none.
  virtual SystemAccount last_failure() { return {}; }
  // What a large transfer may take in memory; the callers' sizes by default.
  virtual TransferLimits transfer_limits() { return {}; }
  // The path as the operator finds the file: absolute, under the spelling
  // it has on the disk; the path as given where the system cannot tell.
  virtual std::string shown_path(std::string_view path) { return std::string(path); }
  // Whether the user running may write the file at the path, or create it
  // there when it is absent; nothing is opened. AccessDenied, with its
  // account, when the system would refuse; None where it cannot tell.
  virtual FsError may_write(std::string_view path) {
    (void)path;
    return FsError::None;
  }
  // The first directory, from the root down, among `folder` (the home or a
  // folder in it) and each one above it, that is writable by its group or
  // by all users and not sticky, or whose owner is neither the administrator,
  // the user running nor the owner of `home`. Nothing when every one is
  // safe, when the system cannot tell, or when `folder` cannot be looked at
  // (the opening that needs it reports that).
  virtual std::optional<SwappableDirectory> first_swappable_directory(std::string_view home,
                                                                      std::string_view folder) {
    (void)home;
    (void)folder;
    return std::nullopt;
  }
  // How long a file that another program holds for a moment (a share mode,
  // a byte-range lock, another run's lock on the batch file) is waited for
  // before the call fails with ShareViolation; not at all until this is said.
  virtual void wait_for_passing_locks(std::uint32_t milliseconds) { (void)milliseconds; }
};

struct CursorPosition {
  int row = 1;     // 1-based, from the top of the terminal
  int column = 1;  // 1-based
};

struct TerminalSize {
  int rows = 25;
  int columns = 80;
};

enum class StandardStream { Output, Error };

// A console reached cell by cell through the system's own calls (the Windows
// console): rows and columns 0-based from its window's top left corner, an
// attribute a PC colour pair, foreground + 16 * background.
class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;
  virtual void put_glyphs(int row, int column, std::u16string_view glyphs,
                          std::uint16_t attribute) = 0;
  virtual void blank(int row, int column, int count, std::uint16_t attribute) = 0;
  // Moves rows top+1 to bottom up by one; the bottom row comes out blank.
  virtual void scroll_up(int top, int bottom, std::uint16_t attribute) = 0;
  virtual void bell() = 0;
  // Where the console's cursor stands and in which colour it goes on writing.
  virtual void settle(int row, int column, std::uint16_t attribute) = 0;
};

// Standard output and standard input as the console.
// Redirected output gathered for large writes: the first `*length` bytes
// wait to be written. A line may be formed after them and counted by moving
// the length past it: a signal that ends the run writes out what the length
// covers, and flush() writes it.
struct GatheredOutput {
  char* bytes = nullptr;
  std::size_t capacity = 0;
  volatile std::sig_atomic_t* length = nullptr;
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  virtual bool output_is_terminal() = 0;
  virtual bool input_is_terminal() = 0;
  // Whether the terminal shows UTF-8 (the locale says so).
  virtual bool utf8() = 0;
  virtual TerminalSize size() = 0;
  // Whether the run is in the terminal's foreground, where it may change the
  // terminal's modes and read keys; a job in the background would be
  // stopped for trying.
  virtual bool in_foreground() { return true; }
  // Whether a person can see the console and press a key at it: not so on
  // the console of a scheduled task or a service, which nobody sees.
  virtual bool seen_by_a_person() { return true; }
  // The first failure of writing standard output (a full disk, /dev/full);
  // None while every byte got there.
  virtual FsError output_error() { return FsError::None; }
  // That failure in the system's words ("Broken pipe"); empty when none.
  virtual std::string output_error_reason() { return {}; }
  // Asks the terminal where its cursor stands; nothing when it does not say.
  virtual std::optional<CursorPosition> cursor_position() = 0;
  // Writes bytes to standard output as they are. When it is not a terminal
  // they may be gathered into large writes until flush().
  virtual void write(std::string_view bytes) = 0;
  // Where write() gathers, for lines formed in place; null when it does not.
  virtual GatheredOutput* gathered_output() { return nullptr; }
  // Hands on whatever write() has gathered.
  virtual void flush() {}
  // Discards keys typed ahead, waits for one key press without echo and
  // puts the terminal's modes back.
  virtual void wait_for_key() = 0;
  // Bytes that put the terminal back in order should the run be ended by a
  // signal (after the modes are restored); empty when there is nothing to undo.
  virtual void set_interrupt_cleanup(std::string_view bytes) { (void)bytes; }
  // Bytes that put the console's state back on the terminal should the run
  // be stopped and continued (after the modes are applied again).
  virtual void set_resume(std::string_view bytes) { (void)bytes; }
  // One line of plain text outside the console's drawing (the operator's
  // notes, --help), ended as the system ends its lines. False when the
  // stream refused it.
  virtual bool plain_line(StandardStream stream, std::string_view text) {
    if (stream == StandardStream::Output) write(std::string(text) + "\n");
    return true;
  }
  // Whether standard error is the system's journal (a service's stream),
  // where a stop line belongs in the system log too.
  virtual bool error_is_journal() { return false; }
  // One line for the system log, under the program's name; nothing where
  // the system keeps none.
  virtual void system_log(std::string_view program_name, std::string_view line) {
    (void)program_name;
    (void)line;
  }
  // False for a terminal that takes plain text only: no escape sequence and
  // no cursor query.
  virtual bool takes_escapes() { return true; }
  // The console drawn cell by cell, where the system has one; else the
  // screen is drawn by writing escape sequences.
  virtual ConsoleDevice* console_device() { return nullptr; }
};

// The local date and time of day.
struct ClockReading {
  int year = 1993;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual ClockReading now() = 0;
};

class Environment {
 public:
  virtual ~Environment() = default;
  // The value of the variable with exactly this name, if it is set.
  virtual std::optional<std::string> get(std::string_view name) = 0;
};

// The services of one run. The objects belong to whoever made the run.
struct Platform {
  FileSystem* files = nullptr;
  Terminal* terminal = nullptr;
  Clock* clock = nullptr;
  Environment* environment = nullptr;
};

// This machine's services, for as long as the object lives.
class HostPlatform {
 public:
  HostPlatform();
  ~HostPlatform();
  HostPlatform(const HostPlatform&) = delete;
  HostPlatform& operator=(const HostPlatform&) = delete;
  Platform platform();
  // The command tail of this run: what follows the program's name on its
  // command line, however the system hands the line over.
  std::string command_tail(int argc, char** argv) const;

 private:
  struct Services;
  std::unique_ptr<Services> services_;
};

}  // namespace bbs
