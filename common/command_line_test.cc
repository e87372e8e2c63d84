// The words of the command tail: options, refused words and the number.
#include "command_line.h"

#include <gtest/gtest.h>

namespace bbs {
namespace {

// A tail and what each field of the result must hold for it. The rows below fill the members by
// position, so their order here matters.
struct WordsCase {
  const char* tail;
  OptionAnswer answer;
  bool dry_run;
  const char* refused;
  // Blanks count in the comparison: cutting the option out of "--dry-run 1" leaves " 1", with the
  // blank that followed it.
  const char* argument_tail;
};

TEST(CommandLine, OptionsRefusedWordsAndTheNumber) {
  const WordsCase cases[] = {
      {"1", OptionAnswer::None, false, "", "1"},
      {"--help", OptionAnswer::Help, false, "--help", "--help"},
      {" --version ", OptionAnswer::Version, false, "--version", " --version "},
      {"--dry-run 1", OptionAnswer::None, true, "", " 1"},
      {"2 --dry-run", OptionAnswer::None, true, "", "2 "},
      {"1 --dry-run\rjunk", OptionAnswer::None, true, "", "1 "},
      {"1 --bogus", OptionAnswer::None, false, "--bogus", "1 --bogus"},
      {"--bogus 1", OptionAnswer::None, false, "--bogus", "--bogus 1"},
      {"1 -q", OptionAnswer::None, false, "-q", "1 -q"},
      {"1 --help", OptionAnswer::None, false, "--help", "1 --help"},
      {"--dry-run --version", OptionAnswer::None, true, "--version", " --version"},
      {"-", OptionAnswer::None, false, "-", "-"},
      // A minus sign that starts the number is the number's own.
      {"-1", OptionAnswer::None, false, "", "-1"},
      {"-.5", OptionAnswer::None, false, "", "-.5"},
      {"1 -2", OptionAnswer::None, false, "-2", "1 -2"},
      {"1 2", OptionAnswer::None, false, "", "1 2"},
      {"1\t-x", OptionAnswer::None, false, "-x", "1\t-x"},
      {"-h", OptionAnswer::Help, false, "-h", "-h"},
      {" -h ", OptionAnswer::Help, false, "-h", " -h "},
      {"1 -h", OptionAnswer::None, false, "-h", "1 -h"},
      // "--" ends the options: what follows is the argument's, minus signs and all.
      {"-- 1", OptionAnswer::None, false, "", " 1"},
      {"--dry-run -- -1", OptionAnswer::None, true, "", "  -1"},
      {"-- --dry-run", OptionAnswer::None, false, "", " --dry-run"},
      {"-- --help", OptionAnswer::None, false, "", " --help"},
  };
  for (const WordsCase& c : cases) {
    CommandLine line = read_command_line(c.tail);
    EXPECT_EQ(line.answer, c.answer) << c.tail;
    EXPECT_EQ(line.dry_run, c.dry_run) << c.tail;
    EXPECT_EQ(line.refused_word, c.refused) << c.tail;
    EXPECT_EQ(line.argument_tail, c.argument_tail) << c.tail;
  }
}

TEST(CommandLine, TheSwitchesOfTheEndAreTakenOutWhereTheyStand) {
  struct SwitchCase {
    const char* tail;
    bool verbose;
    bool syslog;
    const char* argument_tail;
  };
  const SwitchCase cases[] = {
      {"1", false, false, "1"},
      {"--verbose 1", true, false, " 1"},
      {"1 --syslog", false, true, "1 "},
      {"--syslog 2 --verbose", true, true, " 2 "},
      {"-- --verbose", false, false, " --verbose"},
  };
  for (const SwitchCase& c : cases) {
    CommandLine line = read_command_line(c.tail);
    EXPECT_EQ(line.verbose, c.verbose) << c.tail;
    EXPECT_EQ(line.syslog, c.syslog) << c.tail;
    EXPECT_EQ(line.argument_tail, c.argument_tail) << c.tail;
    EXPECT_EQ(line.refused_word, "") << c.tail;
  }
}

}  // namespace
}  // namespace bbs
