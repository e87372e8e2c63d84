// The terminal of a POSIX machine, as the host platform holds it: standard
// input and output, their modes while keys are read, and what a signal that
// ends, stops or continues the run puts back on them.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform.h"

namespace bbs {

class RawMode;

class PosixTerminal : public Terminal {
 public:
  PosixTerminal();
  PosixTerminal(const PosixTerminal&) = delete;  // it holds the terminal's modes
  PosixTerminal& operator=(const PosixTerminal&) = delete;
  ~PosixTerminal() override;
  bool output_is_terminal() override;
  bool input_is_terminal() override;
  bool utf8() override;
  TerminalSize size() override;
  std::optional<CursorPosition> cursor_position() override;
  void write(std::string_view bytes) override;
  GatheredOutput* gathered_output() override;
  void flush() override;
  bool in_foreground() override;
  FsError output_error() override { return output_error_; }
  std::string output_error_reason() override;
  void wait_for_key() override;
  bool plain_line(StandardStream stream, std::string_view text) override;
  bool takes_escapes() override;
  bool error_is_journal() override;  // in system_log_posix.cc
  void system_log(std::string_view program_name, std::string_view line) override;  // the same
  void set_interrupt_cleanup(std::string_view bytes) override;
  void set_resume(std::string_view bytes) override;

 private:
  bool gathering();

  enum { Unknown, No, Yes } gathering_ = Unknown;
  GatheredOutput gathered_;

  void note(int error);
  FsError output_error_ = FsError::None;
  int output_error_code_ = 0;

  void drain_late_reply();

  static constexpr int kReplyWaitMs = 1000;
  // From the question: how late an answer is still caught.
  static constexpr long long kLateReplyMs = 3000;
  std::unique_ptr<RawMode> late_reply_;
  long long late_reply_until_ = 0;
  static constexpr int kPauseMs = 100;
  static constexpr int kKeyTailMs = 30;
};

}  // namespace bbs
