// The terminal's gathered output on Windows when the console's user ends the
// run: the console control handler writes out what has gathered, once, and
// leaves the ending itself to the system.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "platform.h"
#include "platform/console_sight_win32.h"
#include "platform/terminal_win32.h"

namespace bbs {
namespace {

// Standard output redirected to a file of its own while a platform made on
// it lives; the handle the test began with is put back at the end.
class RedirectedOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    char base[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, base), 0u);
    path_ = std::string(base) + "bbs-output-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(GetTickCount64());
    file_ = CreateFileA(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file_, INVALID_HANDLE_VALUE);
    before_ = GetStdHandle(STD_OUTPUT_HANDLE);
    ASSERT_TRUE(SetStdHandle(STD_OUTPUT_HANDLE, file_));
    host_ = std::make_unique<HostPlatform>();
  }

  // A fresh platform on the file emptied again, as a new run would find it.
  void start_again() {
    host_.reset();
    ASSERT_NE(SetFilePointer(file_, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    ASSERT_TRUE(SetEndOfFile(file_));
    host_ = std::make_unique<HostPlatform>();
  }

  void TearDown() override {
    host_.reset();
    SetStdHandle(STD_OUTPUT_HANDLE, before_);
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    DeleteFileA(path_.c_str());
  }

  Terminal& terminal() { return *host_->platform().terminal; }

  std::string written() {
    HANDLE reader = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    std::string bytes;
    char piece[4096];
    DWORD n = 0;
    while (ReadFile(reader, piece, sizeof piece, &n, nullptr) && n > 0) bytes.append(piece, n);
    CloseHandle(reader);
    return bytes;
  }

  std::string path_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  HANDLE before_ = nullptr;
  std::unique_ptr<HostPlatform> host_;
};

struct EndingCase {
  DWORD event;
  bool writes_out;
};

TEST_F(RedirectedOutput, TheEndingEventsWriteOutWhatHasGatheredOnce) {
  const EndingCase cases[] = {
      {CTRL_C_EVENT, true},
      {CTRL_BREAK_EVENT, true},
      {CTRL_CLOSE_EVENT, true},
      // Not an ending of this run's console: the bytes stay gathered.
      {CTRL_LOGOFF_EVENT, false},
  };
  for (const EndingCase& c : cases) {
    SCOPED_TRACE(c.event);
    start_again();
    const std::string bytes = "gathered line 1\r\ngathered line 2\r\n";
    terminal().write(bytes);
    ASSERT_EQ(written(), "") << "the bytes were not gathered";
    EXPECT_EQ(write_gathered_on_ending(c.event), FALSE);
    EXPECT_EQ(written(), c.writes_out ? bytes : "");
    EXPECT_EQ(write_gathered_on_ending(c.event), FALSE);
    EXPECT_EQ(written(), c.writes_out ? bytes : "");
  }
}

TEST_F(RedirectedOutput, WhatIsWrittenAfterTheEndingGoesOutAtOnce) {
  terminal().write("before\r\n");
  write_gathered_on_ending(CTRL_C_EVENT);
  terminal().write("after\r\n");
  EXPECT_EQ(written(), "before\r\nafter\r\n");
  terminal().flush();
  EXPECT_EQ(written(), "before\r\nafter\r\n");
}

TEST_F(RedirectedOutput, AFlushedTerminalHasNothingLeftForTheEnding) {
  terminal().write("flushed\r\n");
  terminal().flush();
  write_gathered_on_ending(CTRL_C_EVENT);
  EXPECT_EQ(written(), "flushed\r\n");
}

// Whether a person sees the console, from what the system says of it.
ConsoleSight no_window_unseen_station() {
  return {false, false};
}
ConsoleSight hidden_window_on_the_users_station() {
  return {false, true};
}
ConsoleSight shown_window_elsewhere() {
  return {true, false};
}

struct SightCase {
  const char* what;
  ConsoleSight (*look)();
  bool seen;
};

TEST(ConsoleSeen, OnlyAShownWindowOrTheUsersStationHasSomeoneToPressAKey) {
  const SightCase cases[] = {
      {"a scheduled task's or a service's console", no_window_unseen_station, false},
      {"a terminal's console, its window never shown", hidden_window_on_the_users_station, true},
      {"a console window shown", shown_window_elsewhere, true},
  };
  for (const SightCase& c : cases) {
    SCOPED_TRACE(c.what);
    WindowsTerminal terminal(c.look);
    EXPECT_EQ(terminal.seen_by_a_person(), c.seen);
  }
}

// The system's own answer, asked from a window station made for the test
// as a service's is, and from the user's.
TEST(ConsoleSeen, AWindowStationOfItsOwnIsNotTheUsers) {
  HWINSTA users = GetProcessWindowStation();
  ASSERT_TRUE(console_sight().interactive_station) << "the test runs on the user's station";
  HWINSTA own = CreateWindowStationW(L"BbsTestStation", 0, WINSTA_ALL_ACCESS, nullptr);
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(SetProcessWindowStation(own));
  ConsoleSight there = console_sight();
  SetProcessWindowStation(users);
  CloseWindowStation(own);
  EXPECT_FALSE(there.interactive_station);
}

}  // namespace
}  // namespace bbs
