// The console of a DOS run, as the host platform holds it: the text screen
// written cell by cell with its attributes (the video memory of the mode in
// use), the cursor and the scrolls through the BIOS, the key through the
// BIOS, and redirected output gathered into large INT 21h writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dos_calls.h"
#include "platform.h"

namespace bbs {

class DosScreen : public ConsoleDevice {
 public:
  DosScreen();
  void put_glyphs(int row, int column, std::u16string_view glyphs,
                  std::uint16_t attribute) override;
  void blank(int row, int column, int count, std::uint16_t attribute) override;
  void scroll_up(int top, int bottom, std::uint16_t attribute) override;
  void bell() override;
  void settle(int row, int column, std::uint16_t attribute) override;

 private:
  void put_cells(int row, int column, const std::uint8_t* cells, int count);
  std::uint16_t segment_;  // B800h in colour, B000h on a monochrome card
};

class DosTerminal : public Terminal {
 public:
  // The room taken once: grown by doubling, it would hold twice as much.
  DosTerminal() { gathered_.reserve(kGatherCapacity); }
  bool output_is_terminal() override;
  bool input_is_terminal() override;
  bool utf8() override { return false; }
  TerminalSize size() override { return {}; }
  FsError output_error() override { return output_error_; }
  std::optional<CursorPosition> cursor_position() override;
  void write(std::string_view bytes) override;
  void flush() override;
  bool plain_line(StandardStream stream, std::string_view text) override;
  void wait_for_key() override;
  ConsoleDevice* console_device() override;

 private:
  static constexpr std::size_t kGatherCapacity = 4096;
  bool put(dos::Handle handle, std::string_view bytes);
  std::string gathered_;
  FsError output_error_ = FsError::None;
  std::optional<DosScreen> screen_;
};

}  // namespace bbs
