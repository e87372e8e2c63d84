// The report of an unforeseen failure, and the key press that follows it at
// a console.
#include "stops.h"

#include <gtest/gtest.h>

#include "byte_file.h"
#include "fakes.h"
#include "program.h"

namespace bbs {
namespace {

using testing::FakeHost;

TEST(LocationText, FourCapitalHexDigitsEach) {
  EXPECT_EQ(location_text({Site::BatchFile, Step::Remove}), "0007:0008");
}

// A run that fails opening its first file: the fatal report, then at a
// console the key press.
void failing_flow(const RunContext& context) {
  file_has_data(context, "NOWHERE\\x", Site::ConferenceFile);
}

TEST(UnforeseenFailure, AtAConsoleWaitsForOneKeyAfterTheReport) {
  FakeHost host;
  host.terminal.input_terminal = true;
  host.terminal.is_terminal = true;
  host.terminal.cursor = CursorPosition{1, 1};
  ProgramTexts texts{"d", "1.2", "Ruskelby", "u1", "u2", false};
  EXPECT_EQ(host.run(texts, "1", failing_flow), kExitUnforeseenFailure);
  EXPECT_EQ(host.terminal.keys_waited, 1);
  // The cursor waits right after the prompt, not on the row below it.
  const std::string& at_key = host.terminal.written_at_key;
  std::string_view prompt = "Hit any key to return to system";
  ASSERT_GE(at_key.size(), prompt.size());
  EXPECT_EQ(at_key.substr(at_key.size() - prompt.size()), prompt);
  EXPECT_FALSE(host.files.exists("BBS/Error.log"));
  EXPECT_EQ(host.terminal.errors, "") << "the screen says it already";
}

TEST(UnforeseenFailure, RedirectedDoesNotWait) {
  FakeHost host;
  host.terminal.input_terminal = true;
  ProgramTexts texts{"d", "1.2", "Ruskelby", "u1", "u2", false};
  EXPECT_EQ(host.run(texts, "1", failing_flow), kExitUnforeseenFailure);
  EXPECT_EQ(host.terminal.keys_waited, 0);
  EXPECT_EQ(host.terminal.written,
            "\r\nPath not found in module RUSKELBY at address 0003:0001\r\n");
  EXPECT_EQ(host.terminal.errors,
            "ruskelby: Path not found (ConfDesc.dat, the existence test; "
            "0003:0001)\n");
}

TEST(LocationWords, NameTheFileAndTheStep) {
  EXPECT_EQ(location_words({Site::UserFile, Step::Open}), "Data\\AllUsers.dat, opening");
  EXPECT_EQ(location_words({Site::ErrorLog, Step::Test}), "Error.log, the existence test");
  EXPECT_EQ(location_words({Site::BatchFile, Step::Close}), "PreScan.bat, closing");
}

}  // namespace
}  // namespace bbs
