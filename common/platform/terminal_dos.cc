// The DOS console: standard output and input judged by IOCTL 4400h, the
// text screen's cells written straight into video memory (what DOS and the
// BIOS show, byte and attribute), the cursor and scrolls by INT 10h, the key
// by INT 16h.
#include "terminal_dos.h"

#include "cp437.h"
#include "far_memory.h"

namespace bbs {

namespace {

constexpr int kColumns = 80;
// The device information word: the console's input and output devices.
constexpr std::uint16_t kConsoleInput = 0x01, kConsoleOutput = 0x02;

bool is_console(dos::Handle handle, std::uint16_t which) {
  std::uint16_t information = 0;
  return dos::device_information(handle, &information) == 0 && (information & dos::kIsDevice) &&
         (information & which);
}

}  // namespace

DosScreen::DosScreen() {
  dos::Registers r;
  r.ax = 0x0F00;  // the video mode: 7 is the monochrome text mode
  dos::call_video(r);
  segment_ = (r.ax & 0xFF) == 7 ? 0xB000 : 0xB800;
}

void DosScreen::put_cells(int row, int column, const std::uint8_t* cells, int count) {
  if (column + count > kColumns) count = kColumns - column;
  if (count <= 0) return;
  auto offset = static_cast<std::uint16_t>((row * kColumns + column) * 2);
  dos::copy_to_far(segment_, offset, cells, static_cast<std::uint16_t>(count * 2));
}

void DosScreen::put_glyphs(int row, int column, std::u16string_view glyphs,
                           std::uint16_t attribute) {
  std::uint8_t cells[2 * kColumns];
  int count = 0;
  for (char16_t glyph : glyphs) {
    if (count == kColumns) break;
    cells[2 * count] = cp437_byte(glyph);
    cells[2 * count + 1] = static_cast<std::uint8_t>(attribute);
    ++count;
  }
  put_cells(row, column, cells, count);
}

void DosScreen::blank(int row, int column, int count, std::uint16_t attribute) {
  std::uint8_t cells[2 * kColumns];
  for (int i = 0; i < kColumns; ++i) {
    cells[2 * i] = ' ';
    cells[2 * i + 1] = static_cast<std::uint8_t>(attribute);
  }
  put_cells(row, column, cells, count);
}

void DosScreen::scroll_up(int top, int bottom, std::uint16_t attribute) {
  dos::Registers r;
  r.ax = 0x0601;
  r.bx = static_cast<std::uint16_t>(attribute << 8);
  r.cx = static_cast<std::uint16_t>(top << 8);
  r.dx = static_cast<std::uint16_t>((bottom << 8) | (kColumns - 1));
  dos::call_video(r);
}

void DosScreen::bell() {
  dos::Registers r;
  r.ax = 0x0200;  // the bell through DOS's console, which sounds it
  r.dx = 7;
  dos::call_dos(r);
}

void DosScreen::settle(int row, int column, std::uint16_t) {
  dos::Registers r;
  r.ax = 0x0200;
  r.dx = static_cast<std::uint16_t>((row << 8) | column);
  dos::call_video(r);
}

bool DosTerminal::output_is_terminal() {
  return is_console(dos::kStandardOutput, kConsoleOutput);
}

bool DosTerminal::input_is_terminal() {
  return is_console(dos::kStandardInput, kConsoleInput);
}

std::optional<CursorPosition> DosTerminal::cursor_position() {
  dos::Registers r;
  r.ax = 0x0300;
  dos::call_video(r);
  return CursorPosition{(r.dx >> 8) + 1, (r.dx & 0xFF) + 1};
}

ConsoleDevice* DosTerminal::console_device() {
  if (!screen_) screen_.emplace();
  return &*screen_;
}

bool DosTerminal::put(dos::Handle handle, std::string_view bytes) {
  while (!bytes.empty()) {
    std::uint16_t ask = static_cast<std::uint16_t>(bytes.size() > 0xFE00 ? 0xFE00 : bytes.size());
    std::uint16_t n = 0;
    if (std::uint16_t e = dos::write(handle, bytes.data(), ask, &n); e || n == 0) {
      if (handle == dos::kStandardOutput && output_error_ == FsError::None)
        output_error_ = e == 6 ? FsError::DeviceError : FsError::DiskFull;
      return false;
    }
    bytes.remove_prefix(n);
  }
  return true;
}

void DosTerminal::write(std::string_view bytes) {
  if (gathered_.size() + bytes.size() > kGatherCapacity) flush();
  if (bytes.size() >= kGatherCapacity) {
    put(dos::kStandardOutput, bytes);
    return;
  }
  gathered_.append(bytes);
}

void DosTerminal::flush() {
  if (gathered_.empty()) return;
  put(dos::kStandardOutput, gathered_);
  gathered_.clear();
}

bool DosTerminal::plain_line(StandardStream stream, std::string_view text) {
  flush();
  dos::Handle handle =
      stream == StandardStream::Output ? dos::kStandardOutput : dos::kStandardError;
  return put(handle, text) && put(handle, "\r\n");
}

// Keys typed ahead are taken out of the BIOS's buffer first; then the
// buffer is watched for the next, and a multitasker gets the time between
// looks (the BIOS's own wait for a key would keep it).
void DosTerminal::wait_for_key() {
  bool waiting = false;
  for (;;) {
    dos::Registers r;
    r.ax = 0x0100;
    dos::call_keyboard(r);
    if (r.zero) {
      waiting = true;
      dos::give_time_back();
      continue;
    }
    r = dos::Registers{};
    dos::call_keyboard(r);
    if (waiting) return;
  }
}

}  // namespace bbs
