// Writes a BBS home with a user file of the given number of users and as
// many nodes as asked, each with a caller on line.
// Usage: make_user_file [--request RECORD]... [--request-every K] [--last-memo2 TEXT]
//                       [--name-length BYTES] [--nodes N] [--caller RECORD]... HOME USERS
#include <cstdio>
#include <cstdlib>
#include <string>

#include "user_file_generator.h"

namespace {

constexpr const char* kUsage =
    "usage: make_user_file [--request RECORD]... [--request-every K] [--last-memo2 TEXT]\n"
    "                      [--name-length BYTES] [--nodes N] [--caller RECORD]... HOME USERS\n";

// The nodes that an activity log's three-digit number can name.
constexpr std::uint64_t kMostNodes = 999;

// Status 2 keeps a wrong command line apart from the 1 that main returns when the home cannot be
// written.
int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

int help() {
  std::fputs(kUsage, stdout);
  std::fputs(
      "\n"
      "Writes ConfDesc.dat (ten conferences), NodeInfo.dat and Data/AllUsers.dat into HOME:\n"
      "USERS users named \"User 000001\" and on, every status NO, so that nobody has asked.\n"
      "\n"
      "  --request RECORD     that user asks for the morning (AM in the @STATE@ field)\n"
      "  --request-every K    every K-th user asks for the morning\n"
      "  --last-memo2 TEXT    TEXT in the last user's @MEMO2@ field (at most 255 bytes)\n"
      "  --name-length BYTES  every name that long, 11 to 25, the number padded with zeros\n"
      "  --nodes N            N nodes (1 to 999), each with a caller on line:\n"
      "                       node 1 the last user, node 2 the one before it, and so on\n"
      "  --caller RECORD      that user on the next node instead: the first --caller is\n"
      "                       node 1's, the second node 2's\n"
      "  -h, --help           this text\n",
      stdout);
  // Standard output is buffered, so a full disk may show only at the flush; the status tells a
  // script whether the text got out.
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

// Every node's caller is a user of the file.
bool callers_fit(const bbs::bench::UserFilePlan& plan) {
  // A surplus --caller would have no node to sit on.
  if (plan.callers.size() > plan.nodes) return false;
  for (std::uint64_t node = 1; node <= plan.nodes; ++node) {
    std::uint64_t caller = bbs::bench::node_caller(plan, node);
    // Counting back from the last user, 3 users and 4 nodes would leave node 4 with record 0, and
    // in unsigned arithmetic a node further on would wrap to a huge record. The two tests cover
    // both, and a --caller past the last user as well.
    if (caller == 0 || caller > plan.users) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bbs::bench::UserFilePlan plan;
  std::string home;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (word == "--help" || word == "-h") {
      // Help ends the run at once: earlier words go unjudged and later ones unread.
      return help();
    } else if (word == "--request" && i + 1 < argc) {
      plan.morning_requests.push_back(std::strtoull(argv[++i], nullptr, 10));
    } else if (word == "--request-every" && i + 1 < argc) {
      plan.request_every = std::strtoull(argv[++i], nullptr, 10);
    } else if (word == "--last-memo2" && i + 1 < argc) {
      plan.last_memo2 = argv[++i];
    } else if (word == "--name-length" && i + 1 < argc) {
      plan.name_length = std::strtoull(argv[++i], nullptr, 10);
    } else if (word == "--nodes" && i + 1 < argc) {
      plan.nodes = std::strtoull(argv[++i], nullptr, 10);
    } else if (word == "--caller" && i + 1 < argc) {
      plan.callers.push_back(std::strtoull(argv[++i], nullptr, 10));
    } else if (positional == 0) {
      home = word;
      ++positional;
    } else if (positional == 1) {
      // A word that does not begin with a number reads as 0, which the check after the loop
      // refuses like a real 0.
      plan.users = std::strtoull(word.c_str(), nullptr, 10);
      ++positional;
    } else {
      return usage();
    }
  }
  // 255 is the most that a field's one length byte can count, and 11 is the length of "User
  // 000001". callers_fit comes last, so its loop runs over a node count already held to 999.
  if (positional != 2 || plan.users == 0 || plan.last_memo2.size() > 255 || plan.name_length < 11 ||
      plan.name_length > 25 || plan.nodes == 0 || plan.nodes > kMostNodes || !callers_fit(plan))
    return usage();
  std::string error;
  // The arguments are judged before this call, so a command line that ends in usage() leaves HOME
  // untouched.
  if (!bbs::bench::write_bbs_home(home, plan, &error)) {
    std::fprintf(stderr, "make_user_file: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
