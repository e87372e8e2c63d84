// The programs on a real Windows console: the terminal of the Windows
// platform, the screen it draws, Tarvendo's screen and the key press of the
// fatal report. Each test draws on a screen buffer of its own, so that the
// test's own report does not mix with what it reads back. Without a console
// (output redirected) the tests are skipped, unless BBS_REQUIRE_CONSOLE is set.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "console.h"
#include "cp437.h"
#include "platform.h"
#include "text_output.h"

namespace bbs {
namespace {

// Foreground 15 over background 1, packed as the console packs them: 15 | 1 << 4 = 0x1f. The tests
// expect 7 or 14 in the cells they name, so one still holding this value was not drawn on.
constexpr WORD kForeign = 0x1f;  // what stood on the console before
// One row more than the programs draw on: the tests expect index 24 to keep its fill, so
// Screen::kWindowRows has to stay below this.
constexpr SHORT kRows = 25;
constexpr SHORT kColumns = 80;

// An unset variable and an empty one look alike to the callers, which test with empty().
std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// SetUp makes buffer_ the process's standard output, so a HostPlatform has to be created inside
// the test body to draw on it. run() hands the same buffer to a child, and row(), attribute() and
// cursor() read back what either has drawn, counting rows and columns from 0.
class RealConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    original_ = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode fails on a file or a pipe, so both handles must be consoles. Leaving here
    // keeps buffer_ invalid, which tells TearDown that nothing was replaced.
    if (!GetConsoleMode(original_, &mode) ||
        !GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) {
      if (!variable("BBS_REQUIRE_CONSOLE").empty()) FAIL() << "no console";
      GTEST_SKIP() << "no console";
    }
    // The buffer's handle must be inheritable, because run() passes it to the child as its output
    // and error.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    buffer_ =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherit, CONSOLE_TEXTMODE_BUFFER, nullptr);
    ASSERT_NE(buffer_, INVALID_HANDLE_VALUE);
    // A window may not be larger than its buffer, nor a buffer smaller than its window. The first
    // call shrinks a window that is too large, the resize then fits, and the second call sets the
    // window in case the first was refused by a smaller buffer.
    SMALL_RECT window{0, 0, kColumns - 1, kRows - 1};
    SetConsoleWindowInfo(buffer_, TRUE, &window);
    SetConsoleScreenBufferSize(buffer_, COORD{kColumns, kRows});
    SetConsoleWindowInfo(buffer_, TRUE, &window);
    DWORD done = 0;
    // All 2000 cells get a letter and a colour that a cleared screen would not have, so both a
    // missed clear and a write outside the window show up.
    FillConsoleOutputCharacterW(buffer_, L'Z', kRows * kColumns, COORD{0, 0}, &done);
    FillConsoleOutputAttribute(buffer_, kForeign, kRows * kColumns, COORD{0, 0}, &done);
    ASSERT_TRUE(SetStdHandle(STD_OUTPUT_HANDLE, buffer_));
  }

  void TearDown() override {
    if (buffer_ == INVALID_HANDLE_VALUE) return;
    // The old handle goes back before the buffer is closed, so standard output does not name a
    // closed handle.
    SetStdHandle(STD_OUTPUT_HANDLE, original_);
    CloseHandle(buffer_);
  }

  std::wstring row(int r) {
    std::wstring text(kColumns, L'?');
    DWORD got = 0;
    ReadConsoleOutputCharacterW(buffer_, text.data(), kColumns, COORD{0, static_cast<SHORT>(r)},
                                &got);
    // A failed or short read gives a short string, empty when nothing was read, so a comparison
    // with a full row fails instead of matching leftover filler.
    text.resize(got);
    return text;
  }

  WORD attribute(int r, int c) {
    WORD value = 0;
    DWORD got = 0;
    // COORD takes the column first, the reverse of this method's parameters.
    ReadConsoleOutputAttribute(buffer_, &value, 1,
                               COORD{static_cast<SHORT>(c), static_cast<SHORT>(r)}, &got);
    return value;
  }

  COORD cursor() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(buffer_, &info);
    return info.dwCursorPosition;
  }

  void place_cursor(SHORT row, SHORT column) {
    SetConsoleCursorPosition(buffer_, COORD{column, row});
  }

  // A row as it must read: the text, then blanks to the row's end.
  static std::wstring padded(const std::wstring& text) {
    // The text must not exceed 80 characters, since the subtraction is unsigned. The 35 characters
    // of the version line, for example, get 45 blanks.
    return text + std::wstring(kColumns - text.size(), L' ');
  }

  // Runs a built program on this console and waits at most `seconds`; on
  // the desktop named ("STATION\\DESKTOP") when one is.
  DWORD run(const std::string& program, const std::string& home, const std::string& argument,
            int seconds, HANDLE input = GetStdHandle(STD_INPUT_HANDLE),
            const char* desktop = nullptr) {
    // The child receives these because CreateProcessA is given no environment block and so passes
    // on this process's own. They stay set after the run.
    SetEnvironmentVariableA("WCNODEID", "1");
    SetEnvironmentVariableA("HOMEPATH", home.c_str());
    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    // The handle must be inheritable to be of use in the child, so a caller that opens its own
    // input has to create it that way.
    start.hStdInput = input;
    start.hStdOutput = buffer_;
    start.hStdError = buffer_;
    // lpDesktop wants a writable string, so the name is copied into a local that outlives the
    // CreateProcessA call. With no name the field stays null and the child uses this process's
    // desktop.
    std::string desktop_name = desktop ? desktop : "";
    if (desktop) start.lpDesktop = desktop_name.data();
    PROCESS_INFORMATION child{};
    // The quotes keep a program path with spaces in one piece; the argument is passed as it
    // stands.
    std::string line = "\"" + program + "\" " + argument;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                        &child)) {
      ADD_FAILURE() << "cannot start " << program << ": error " << GetLastError();
      // The codes 999 (not started), 998 (status not read) and 997 (ended after the time limit)
      // differ from the 0 and 3 the tests expect.
      return 999;
    }
    DWORD status = 998;
    if (WaitForSingleObject(child.hProcess, seconds * 1000) != WAIT_OBJECT_0) {
      ADD_FAILURE() << program << " did not end";
      TerminateProcess(child.hProcess, 997);
      // TerminateProcess returns before the process is gone. Without this wait the status read
      // below could still be that of a running process.
      WaitForSingleObject(child.hProcess, INFINITE);
    }
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return status;
  }

  HANDLE original_ = INVALID_HANDLE_VALUE;
  HANDLE buffer_ = INVALID_HANDLE_VALUE;
};

TEST_F(RealConsole, TheTerminalIsTheConsole) {
  HostPlatform host;
  Terminal& terminal = *host.platform().terminal;
  EXPECT_TRUE(terminal.output_is_terminal());
  EXPECT_TRUE(terminal.input_is_terminal());
  EXPECT_EQ(terminal.size().rows, kRows);
  EXPECT_EQ(terminal.size().columns, kColumns);
  // Zero-based row 9 and column 4 must come back as 10 and 5, because the terminal counts from 1.
  place_cursor(9, 4);
  std::optional<CursorPosition> at = terminal.cursor_position();
  ASSERT_TRUE(at.has_value());
  EXPECT_EQ(at->row, 10);
  EXPECT_EQ(at->column, 5);
}

TEST_F(RealConsole, ShowsWhatTheScreenModelHolds) {
  HostPlatform host;
  place_cursor(kRows - 1, 0);  // on row 25, as after a prompt at the foot
  ScreenConsole console(*host.platform().terminal, {});
  set_text_colour(console, 14);
  clear_screen(console);
  std::string glyphs;
  // Ten of the 255 byte values are left out, 7, 9, 10 to 13 and 28 to 31, which leaves 245 in the
  // string.
  for (int b = 1; b < 256; ++b)
    if (b != 7 && b != 9 && (b < 10 || b > 13) && (b < 28 || b > 31))
      glyphs += static_cast<char>(b);
  for (int i = 0; i < 30; ++i) {
    set_text_colour(console, i % 2 ? 7 : 14);
    write_line(console, {"Checking ", std::to_string(i), std::string(50, '.'), kCursorUpText});
    // The start moves on by 8 each round and reaches 232 in the last, within the 245 bytes, so
    // substr does not throw. From i = 22 (start 176, 69 bytes left) the line is shorter than 70.
    write_line(console, {glyphs.substr(static_cast<std::size_t>(i) * 8 % glyphs.size(), 70)});
  }
  const Screen& screen = console.screen();
  for (int r = 0; r < Screen::kWindowRows; ++r) {
    std::wstring shown = row(r);
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(kColumns));
    for (int c = 0; c < kColumns; ++c) {
      const bbs::Cell& want = screen.cell(r, c);
      // A cell holding byte 0 reads back from the console as a blank. The assertions stop the test
      // at the first wrong cell instead of reporting each one.
      wchar_t glyph = want.byte == 0 ? L' ' : static_cast<wchar_t>(cp437_glyph(want.byte));
      ASSERT_EQ(shown[c], glyph) << "row " << r + 1 << " column " << c + 1;
      ASSERT_EQ(attribute(r, c), want.foreground | (want.background << 4))
          << "row " << r + 1 << " column " << c + 1;
    }
  }
  EXPECT_EQ(row(kRows - 1), std::wstring(kColumns, L'Z')) << "row 25 is never written";
  EXPECT_EQ(attribute(kRows - 1, 0), kForeign);
  // Both sides count from 0 here, unlike cursor_position().
  EXPECT_EQ(cursor().Y, screen.cursor_row());
  EXPECT_EQ(cursor().X, screen.cursor_column());
}

TEST_F(RealConsole, TarvendoClearsTheWindowAndWritesItsLines) {
  std::string program = variable("BBS_TARVENDO_EXE");
  std::string home = variable("BBS_SAMPLE_HOME");
  if (program.empty() || home.empty()) GTEST_SKIP() << "BBS_TARVENDO_EXE or BBS_SAMPLE_HOME unset";
  // Starting on the foot row shows that the program moves the cursor to the top itself.
  place_cursor(kRows - 1, 0);
  EXPECT_EQ(run(program, home, "1", 30), 0u);
  EXPECT_EQ(row(0), padded(L""));
  EXPECT_EQ(attribute(0, 0), 14) << "cleared in yellow on black";
  EXPECT_EQ(row(1), padded(L"Tarvendo - Version 1.2, 24th Feb 93"));
  EXPECT_EQ(attribute(1, 0), 7);
  EXPECT_EQ(row(2), padded(L""));
  EXPECT_EQ(row(3), padded(L"AM PreScan Required for Ann Smith"));
  EXPECT_EQ(row(4), padded(L"AM PreScan Refused for Dee & Del"));
  EXPECT_EQ(row(5), padded(L"AM PreScan Required for Fay Green"));
  EXPECT_EQ(row(6), padded(L" 2 AM PreScans Requested"));
  for (int r = 7; r < Screen::kWindowRows; ++r) EXPECT_EQ(row(r), padded(L"")) << "row " << r + 1;
  EXPECT_EQ(row(kRows - 1), std::wstring(kColumns, L'Z'));
  // Rows 0 to 6 are used, so the cursor rests at the start of the next one.
  EXPECT_EQ(cursor().Y, 7);
  EXPECT_EQ(cursor().X, 0);
}

void press_key(wchar_t character) {
  INPUT_RECORD keys[2]{};
  // The first record is the key going down, the second its release.
  for (int i = 0; i < 2; ++i) {
    keys[i].EventType = KEY_EVENT;
    keys[i].Event.KeyEvent.bKeyDown = i == 0;
    keys[i].Event.KeyEvent.wRepeatCount = 1;
    // For letters and digits the virtual key code equals the upper-case character, so other
    // characters would need a different mapping.
    keys[i].Event.KeyEvent.wVirtualKeyCode = static_cast<WORD>(towupper(character));
    keys[i].Event.KeyEvent.uChar.UnicodeChar = character;
  }
  DWORD written = 0;
  WriteConsoleInputW(GetStdHandle(STD_INPUT_HANDLE), keys, 2, &written);
}

// The key comes once the prompt shows, and a while after it: the run may be
// slow to come to its wait (a loaded machine, Wine loading the window
// calls), and a key before the wait is one typed ahead, rightly dropped.
DWORD WINAPI press_key_after_the_prompt(void* buffer) {
  const std::wstring prompt = L"Hit any key to return to system";
  std::wstring screen(kRows * kColumns, L' ');
  // At most 400 looks 50 ms apart, about 20 seconds. The key is then sent even if the prompt was
  // never found, which still falls within the 30 seconds the test gives run().
  for (int tries = 0; tries < 400; ++tries) {
    DWORD got = 0;
    ReadConsoleOutputCharacterW(buffer, screen.data(), kRows * kColumns, COORD{0, 0}, &got);
    if (screen.find(prompt) != std::wstring::npos) break;
    Sleep(50);
  }
  Sleep(1500);
  press_key(L'y');
  return 0;
}

TEST_F(RealConsole, TheFatalReportWaitsForOneFreshKey) {
  std::string program = variable("BBS_TARVENDO_EXE");
  std::string home = variable("BBS_HELD_HOME");
  if (program.empty() || home.empty()) GTEST_SKIP() << "BBS_TARVENDO_EXE or BBS_HELD_HOME unset";
  // Sharing nothing makes the program's own open of the batch fail, which brings on the report.
  // The name is appended directly, so the home variable must end in a backslash.
  HANDLE batch = CreateFileA((home + "PreScan.bat").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(batch, INVALID_HANDLE_VALUE);
  // The flush comes before both key presses; any later it could drop the very keys the test
  // depends on.
  FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
  press_key(L'n');  // typed ahead: to be discarded
  HANDLE presser = CreateThread(nullptr, 0, press_key_after_the_prompt, buffer_, 0, nullptr);
  ULONGLONG started = GetTickCount64();
  // The held batch is not waited for: the report comes before the key.
  SetEnvironmentVariableA("BBS_LOCK_WAIT", "0");
  DWORD status = run(program, home, "1", 30);
  // A null value removes the variable, so programs started by later tests do not inherit it.
  SetEnvironmentVariableA("BBS_LOCK_WAIT", nullptr);
  ULONGLONG waited = GetTickCount64() - started;
  // The thread reads buffer_, so it must have ended before TearDown closes that handle.
  WaitForSingleObject(presser, INFINITE);
  CloseHandle(presser);
  CloseHandle(batch);
  EXPECT_EQ(status, 3u);
  // The thread sleeps 1500 ms before its key; the bound leaves 100 ms for the thread starting
  // ahead of the clock and for coarse ticks.
  EXPECT_GE(waited, 1400u) << "a key typed before the report ended the wait";
  std::wstring screen;
  // The bar after each row lets a search for "|text" match only at the start of a row. Row 0 has
  // no bar before it, so text there would not be found.
  for (int r = 0; r < Screen::kWindowRows; ++r) screen += row(r) + L"|";
  EXPECT_NE(screen.find(L"|Permission denied in module TARVENDO at address 0007:0003 "),
            std::wstring::npos);
  EXPECT_NE(screen.find(L"|Hit any key to return to system "), std::wstring::npos);
}

TEST_F(RealConsole, TheFatalReportDoesNotWaitForKeysFromElsewhere) {
  std::string program = variable("BBS_TARVENDO_EXE");
  std::string home = variable("BBS_HELD_HOME");
  if (program.empty() || home.empty()) GTEST_SKIP() << "BBS_TARVENDO_EXE or BBS_HELD_HOME unset";
  HANDLE batch = CreateFileA((home + "PreScan.bat").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(batch, INVALID_HANDLE_VALUE);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE nothing = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(nothing, INVALID_HANDLE_VALUE);
  SetEnvironmentVariableA("BBS_LOCK_WAIT", "0");
  // No key is sent, so a program that waited for one would reach the 20 second limit and come back
  // as 997.
  DWORD status = run(program, home, "1", 20, nothing);
  SetEnvironmentVariableA("BBS_LOCK_WAIT", nullptr);
  CloseHandle(nothing);
  CloseHandle(batch);
  EXPECT_EQ(status, 3u);
  std::wstring screen;
  for (int r = 0; r < Screen::kWindowRows; ++r) screen += row(r) + L"|";
  EXPECT_NE(screen.find(L"|Permission denied in module TARVENDO at address 0007:0003 "),
            std::wstring::npos);
  // Searched without the leading bar, so the prompt is noticed at any column.
  EXPECT_EQ(screen.find(L"Hit any key"), std::wstring::npos) << "input is not the console";
}

// A window station of its own, as a service or a task that runs whether
// the user is logged on or not is given: not the one the user sees.
TEST_F(RealConsole, TheFatalReportDoesNotWaitWhereNobodySeesTheConsole) {
  std::string program = variable("BBS_TARVENDO_EXE");
  std::string home = variable("BBS_SAMPLE_HOME");
  if (program.empty() || home.empty()) GTEST_SKIP() << "BBS_TARVENDO_EXE or BBS_SAMPLE_HOME unset";
  HWINSTA seen = GetProcessWindowStation();
  HWINSTA unseen = CreateWindowStationW(L"BbsUnseen", 0, WINSTA_ALL_ACCESS, nullptr);
  ASSERT_NE(unseen, nullptr);
  // CreateDesktopW creates the desktop in the process's current window station, hence the brief
  // switch. The switch back comes before desk is checked, so a failure there does not leave the
  // later tests on the unseen station.
  ASSERT_TRUE(SetProcessWindowStation(unseen));
  HDESK desk = CreateDesktopW(L"Default", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
  SetProcessWindowStation(seen);
  ASSERT_NE(desk, nullptr);
  // A key left over from an earlier test could end a wait and hide it.
  FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
  // No key comes: a wait would last until the run is ended.
  DWORD status = run(program, home + "Missing\\", "1", 20, GetStdHandle(STD_INPUT_HANDLE),
                     "BbsUnseen\\Default");
  // Both handles are kept until the run is over, because the child finds the station and desktop
  // by name and they must exist when it starts.
  CloseDesktop(desk);
  CloseWindowStation(unseen);
  EXPECT_EQ(status, 3u);
  std::wstring screen;
  for (int r = 0; r < Screen::kWindowRows; ++r) screen += row(r) + L"|";
  EXPECT_NE(screen.find(L"|Path not found in module TARVENDO at address 0003:0001 "),
            std::wstring::npos);
  EXPECT_EQ(screen.find(L"Hit any key"), std::wstring::npos);
}

}  // namespace
}  // namespace bbs
