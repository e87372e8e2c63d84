/*
 * Builds a synthetic BBS home on disk from a UserFilePlan. Bytes outside the fields hold a pattern
 * computed from their file offset, and each field is a length byte followed by its text, laid over
 * that pattern. The user file is produced piece by piece through a sink, so memory stays at one
 * piece, while the two small files are built whole. Names in the node file and the user file come
 * from the same function, so a caller's name matches its user record.
 */
#include "user_file_generator.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace bbs::bench {

namespace {

// Records handed to the sink at a time: about 1.7 MB.
constexpr std::uint64_t kRecordsPerPiece = 2048;

// Bytes past the end of the text keep their filler, so only the length byte tells where a field
// ends.
void put_field(std::string& bytes, std::uint64_t at, std::string_view text) {
  bytes[at] = static_cast<char>(text.size());
  std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at + 1));
}

void fill(std::string& bytes, std::uint64_t first_offset) {
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(filler_byte(first_offset + i));
}

bool write_file(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (out) return true;
  *error = "cannot write " + path.string();
  return false;
}

}  // namespace

std::string user_name(std::uint64_t record, std::size_t length) {
  char digits[32];
  // Length 16 gives width 11, so record 7 becomes "User 00000000007". Twenty digits hold any
  // 64-bit number, and a record wider than the width is printed in full, not cut.
  int width = length > 11 ? static_cast<int>(std::min<std::size_t>(length - 5, 20)) : 6;
  std::snprintf(digits, sizeof digits, "%0*llu", width, static_cast<unsigned long long>(record));
  return std::string("User ") + digits;
}

std::uint64_t node_caller(const UserFilePlan& plan, std::uint64_t node) {
  if (node <= plan.callers.size() && plan.callers[node - 1] != 0) return plan.callers[node - 1];
  // With 1000 users, node 3 gets record 998.
  return plan.users - (node - 1);
}

std::uint8_t filler_byte(std::uint64_t offset) {
  // The values run from 0x80 to 0xE0.
  return static_cast<std::uint8_t>(0x80 + offset % 97);
}

void generate_user_file(const UserFilePlan& plan,
                        const std::function<void(std::string_view piece)>& sink) {
  // A sorted copy lets one cursor move forward along with the records; duplicates are stepped
  // over.
  std::vector<std::uint64_t> requests = plan.morning_requests;
  std::sort(requests.begin(), requests.end());
  auto next_request = requests.begin();

  std::string piece;
  for (std::uint64_t first = 0; first <= plan.users; first += kRecordsPerPiece) {
    // Record 0 counts too: 2048 users make a full piece and then one of a single record.
    std::uint64_t count = std::min(kRecordsPerPiece, plan.users + 1 - first);
    piece.resize(count * kRecordLength);
    fill(piece, first * kRecordLength);
    // Record 0 gets no fields and stays pure filler.
    for (std::uint64_t record = std::max<std::uint64_t>(first, 1); record < first + count;
         ++record) {
      std::uint64_t at = (record - first) * kRecordLength;
      while (next_request != requests.end() && *next_request < record) ++next_request;
      bool request = (next_request != requests.end() && *next_request == record) ||
                     (plan.request_every != 0 && record % plan.request_every == 0);
      put_field(piece, at + kNameOffset, user_name(record, plan.name_length));
      put_field(piece, at + kStateOffset, request ? "AM" : "NO");
      put_field(piece, at + kMemo2Offset, record == plan.users ? plan.last_memo2 : "NO");
    }
    sink(piece);
  }
}

bool write_bbs_home(const std::string& home, const UserFilePlan& plan, std::string* error) {
  std::filesystem::path root(home);
  std::error_code code;
  std::filesystem::create_directories(root / "Data", code);
  if (code) {
    *error = "cannot create " + (root / "Data").string() + ": " + code.message();
    return false;
  }

  std::string conferences(kConferenceFileBytes, '\0');
  fill(conferences, 0);
  // Record 0 stands before node 1, as in the BBS's own file.
  std::string nodes((plan.nodes + 1) * kNodeRecordLength, '\0');
  fill(nodes, 0);
  for (std::uint64_t node = 1; node <= plan.nodes; ++node) {
    std::uint64_t at = node * kNodeRecordLength;
    // The longest name, 25 bytes, ends just before the next field at 41.
    put_field(nodes, at + 15, user_name(node_caller(plan, node), plan.name_length));
    put_field(nodes, at + 41, "Far Away");
  }
  if (!write_file(root / "ConfDesc.dat", conferences, error) ||
      !write_file(root / "NodeInfo.dat", nodes, error))
    return false;

  std::filesystem::path users = root / "Data" / "AllUsers.dat";
  std::ofstream out(users, std::ios::binary | std::ios::trunc);
  generate_user_file(plan, [&](std::string_view piece) {
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  });
  // Closing flushes the last buffered bytes, so the test below also catches a failure there.
  out.close();
  if (out) return true;
  *error = "cannot write " + users.string();
  return false;
}

}  // namespace bbs::bench
