// Host files of a BBS with many users, written as they stream out so that a
// user file of any size costs no memory: ten conferences (records of 880
// bytes), user k named "User " and k in six digits, and a caller on each node,
// the last user on node 1. For measuring the programs, for the large-file
// tests and for trying the programs on a home of many nodes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bbs::bench {

constexpr std::uint64_t kRecordLength = 880;
constexpr std::uint64_t kConferenceFileBytes = 1500;
// 0-based offsets of the length bytes within a record.
constexpr std::uint64_t kNameOffset = 4;
constexpr std::uint64_t kStateOffset = 259;
constexpr std::uint64_t kMemo2Offset = 376;
constexpr std::uint64_t kNodeRecordLength = 238;

struct UserFilePlan {
  std::uint64_t users = 1000;
  // Records whose @STATE@ field holds "AM"; every other one holds "NO".
  std::vector<std::uint64_t> morning_requests;
  // When not 0, every record whose number it divides holds "AM" too.
  std::uint64_t request_every = 0;
  // The @MEMO2@ field of the last record; "NO" in all the others.
  std::string last_memo2 = "NO";
  // The length of every name (at least 11): "User " and the record number
  // in as many digits as fill it.
  std::size_t name_length = 11;
  // The nodes of NodeInfo.dat, each with a caller on line.
  std::uint64_t nodes = 1;
  // callers[k - 1] is the record of the caller on node k. A node past the
  // list, or given 0, has the last users in turn: node 1 the last, node 2
  // the one before it.
  std::vector<std::uint64_t> callers;
};

// The record of the caller on `node` (1 to plan.nodes).
std::uint64_t node_caller(const UserFilePlan& plan, std::uint64_t node);

// "User " and the record number in six digits, or in as many as make a
// name of `length` bytes.
std::string user_name(std::uint64_t record, std::size_t length = 11);

// The byte that every offset holds outside the fields: never 0 and never a
// letter, so that a stray write or a misplaced read shows.
std::uint8_t filler_byte(std::uint64_t offset);

// Hands the user file to `sink` in consecutive pieces, from offset 0: record
// 0 and records 1 to `users`, nothing after the last.
void generate_user_file(const UserFilePlan& plan,
                        const std::function<void(std::string_view piece)>& sink);

// Writes ConfDesc.dat and NodeInfo.dat into `home` and AllUsers.dat into
// its Data directory, creating both directories. False, with `error` set,
// when something cannot be written.
bool write_bbs_home(const std::string& home, const UserFilePlan& plan, std::string* error);

}  // namespace bbs::bench
