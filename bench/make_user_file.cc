// Writes a BBS home with a user file of the given number of users.
// Usage: make_user_file [--request RECORD]... [--request-every K] [--last-memo2 TEXT]
//                       [--name-length BYTES] [--caller RECORD] HOME USERS
#include <cstdio>
#include <cstdlib>
#include <string>

#include "user_file_generator.h"

namespace {

int usage() {
  std::fputs(
      "usage: make_user_file [--request RECORD]... [--request-every K] [--last-memo2 TEXT]\n"
      "                      [--name-length BYTES] [--caller RECORD] HOME USERS\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bbs::bench::UserFilePlan plan;
  std::string home;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    // A flag counts only when a word follows it. As the last word it is taken as positional: "HOME
    // 5 --caller" makes a third positional word and ends in the usage text.
    if (word == "--request" && i + 1 < argc) {
      // Stepping i here consumes the value, so the loop does not see it again as a word of its
      // own.
      plan.morning_requests.push_back(std::strtoull(argv[++i], nullptr, 10));
    } else if (word == "--request-every" && i + 1 < argc) {
      plan.request_every = std::strtoull(argv[++i], nullptr, 10);
    } else if (word == "--last-memo2" && i + 1 < argc) {
      plan.last_memo2 = argv[++i];
    } else if (word == "--name-length" && i + 1 < argc) {
      plan.name_length = std::strtoull(argv[++i], nullptr, 10);
    } else if (word == "--caller" && i + 1 < argc) {
      plan.caller = std::strtoull(argv[++i], nullptr, 10);
    } else if (positional == 0) {
      home = word;
      ++positional;
    } else if (positional == 1) {
      // Text without leading digits converts to 0, which the check after the loop refuses.
      plan.users = std::strtoull(word.c_str(), nullptr, 10);
      ++positional;
    } else {
      return usage();
    }
  }
  // The memo is at most 255 characters because one byte holds a field's length. A caller of 0
  // passes, since only numbers above the user count are refused.
  if (positional != 2 || plan.users == 0 || plan.last_memo2.size() > 255 || plan.name_length < 11 ||
      plan.name_length > 25 || plan.caller > plan.users)
    return usage();
  std::string error;
  if (!bbs::bench::write_bbs_home(home, plan, &error)) {
    std::fprintf(stderr, "make_user_file: %s\n", error.c_str());
    // Status 1 means the writing failed; 2 is kept for bad arguments.
    return 1;
  }
  return 0;
}
