// The length-prefixed field over any file contents, record number, record
// length and field position: the reader takes exactly the bytes the length
// byte names and changes nothing, and the plain reader and the block reader
// of a scan, with blocks of any size, read what the rule gives a byte at a
// time (fields placed in integers where the numbers are whole, rounded
// where not; at the 16,777,216 edge and past 2^53 too); the writer changes
// exactly the 1 + n bytes of its field; a position of 0 or less and an
// over-long text end the run with their fatal report.
#include <cmath>
#include <vector>

#include "block_reader.h"
#include "byte_file.h"
#include "console.h"
#include "fakes.h"
#include "fuzz_check.h"
#include "host_files.h"
#include "stops.h"

namespace {

constexpr const char* kUserFile = "BBS/Data/AllUsers.dat";
// Below this every position of a field is a whole single, so the check can
// work the positions out on its own.
constexpr double kCheckedRange = 16777216.0 - 512;

struct Where {
  double record;
  double record_length;
  double field;
};

// The conference file's size: any, a whole number of records (a whole
// record length), or one of up to 2^32 bytes (record lengths past 2^24).
std::uint64_t conference_bytes(std::uint32_t word) {
  std::uint64_t bytes = word & 0xfffff;
  if (word & 0x40000000) bytes <<= 12;
  if (word & 0x80000000) bytes -= bytes % 150;
  return bytes;
}

// A record near the one whose field crosses 16,777,216, or a large whole
// record number up to 2^47, past 2^53 with the longer records.
double far_record(bbs::fuzzing::Input& in, std::uint8_t shape, const Where& w) {
  if (shape < 240) {
    if (!(w.record_length > 0) || !std::isfinite(w.record_length)) return shape % 32;
    return std::floor((16777216.0 - w.field) / w.record_length) + (shape - 232);
  }
  return std::ldexp(static_cast<double>(in.word()), shape - 240);
}

Where where_from(bbs::fuzzing::Input& in, std::uint8_t flags) {
  Where w;
  std::uint8_t shape = 0;
  if (flags & 1) {
    w.record = in.real();
  } else {
    shape = in.byte();
    w.record = shape % 32;
  }
  w.record_length =
      (flags & 2) ? in.real()
                  : bbs::measure_user_file_geometry(conference_bytes(in.word())).record_length;
  static constexpr double kFields[] = {bbs::kUserNameField, bbs::kStateField, bbs::kMemo2Field,
                                       bbs::kNodeCallerNameField, bbs::kNodeCallerPlaceField};
  w.field = (flags & 4) ? in.real() : kFields[in.byte() % 5];
  if (shape >= 224) w.record = far_record(in, shape, w);
  return w;
}

// The rule, one byte at a time: each position stored in single precision
// (exactly past 16,777,216), rounded just before its own read.
std::string read_byte_by_byte(bbs::ByteFile& file, const Where& w) {
  bbs::Position position = bbs::field_position(w.record, w.record_length, w.field);
  std::uint8_t length = file.read_byte(position);
  std::string text;
  for (int i = 0; i < length; ++i) {
    position = bbs::next_position(position);
    text += static_cast<char>(file.read_byte(position));
  }
  return text;
}

// The 0-based offsets of the field's bytes as the layer's rules give them,
// or nothing when one of them is 0 or less.
bool field_offsets(const Where& w, std::size_t count, std::vector<std::uint64_t>* offsets) {
  float p = static_cast<float>(w.record * w.record_length + w.field);
  for (std::size_t i = 0; i <= count; ++i) {
    double whole = std::nearbyint(p);
    if (whole <= 0) return false;
    offsets->push_back(static_cast<std::uint64_t>(whole) - 1);
    p = static_cast<float>(static_cast<double>(p) + 1);
  }
  return true;
}

std::uint8_t byte_at(const std::string& file, std::uint64_t offset) {
  return offset < file.size() ? static_cast<std::uint8_t>(file[offset]) : 0;
}

struct Outcome {
  bool ended = false;
  int status = 0;
};

template <typename Action>
Outcome attempt(Action action) {
  Outcome outcome;
  try {
    action();
  } catch (const bbs::RunEnded& ended) {
    outcome.ended = true;
    outcome.status = ended.status;
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bbs::fuzzing::Input in(data, size);
  std::uint8_t flags = in.byte();
  Where w = where_from(in, flags);
  std::string new_text = (flags & 8) ? std::string(256 + in.byte(), 'X') : in.text();
  std::string before = in.rest();

  bbs::testing::FakeHost host;
  host.files.put(kUserFile, before);
  bbs::StreamConsole console(host.terminal);
  bbs::RunContext context;
  context.program_name = "Ruskelby";
  context.platform = host.platform();
  context.console = &console;

  double first = w.record * w.record_length + w.field;
  bool checked = std::isfinite(first) && std::fabs(first) < kCheckedRange;

  std::string by_byte_text;
  Outcome by_byte = attempt([&] {
    bbs::ByteFile file =
        bbs::ByteFile::open(context, "BBS\\Data\\AllUsers.dat", bbs::Site::UserFile);
    by_byte_text = read_byte_by_byte(file, w);
    file.close();
  });
  std::string by_byte_report = host.terminal.written;
  host.terminal.written.clear();

  std::string text;
  Outcome read = attempt([&] {
    bbs::ByteFile file =
        bbs::ByteFile::open(context, "BBS\\Data\\AllUsers.dat", bbs::Site::UserFile);
    text = bbs::read_length_prefixed_field(file, w.record, w.record_length, w.field);
    file.close();
  });
  FUZZ_CHECK(host.files.contents(kUserFile) == before);
  FUZZ_CHECK(read.ended == by_byte.ended);
  FUZZ_CHECK(text == by_byte_text);
  FUZZ_CHECK(host.terminal.written == by_byte_report);

  // The high bits of the flags pick a block: small ones put the field
  // across block edges.
  std::size_t block_bytes = (flags >> 4) == 0 ? bbs::BlockReader::kBlockBytes : (flags >> 4) * 3;
  std::string plain_report = host.terminal.written;
  host.terminal.written.clear();
  std::string block_text;
  Outcome block_read = attempt([&] {
    bbs::ByteFile file =
        bbs::ByteFile::open(context, "BBS\\Data\\AllUsers.dat", bbs::Site::UserFile);
    bbs::BlockReader blocks(file, block_bytes);
    // A field of the record before goes first, as in a scan, so that a block
    // may be held already.
    if (!bbs::byte_position(bbs::field_position(w.record - 1, w.record_length, w.field)).bad)
      bbs::read_length_prefixed_field(blocks, w.record - 1, w.record_length, w.field);
    block_text = bbs::read_length_prefixed_field(blocks, w.record, w.record_length, w.field);
    file.close();
  });
  FUZZ_CHECK(host.files.contents(kUserFile) == before);
  FUZZ_CHECK(block_read.ended == read.ended);
  FUZZ_CHECK(block_text == text);
  FUZZ_CHECK(host.terminal.written == plain_report);

  if (read.ended) {
    FUZZ_CHECK(read.status == bbs::kExitUnforeseenFailure);
    FUZZ_CHECK(host.terminal.written.find("Bad record number") != std::string::npos);
  }
  if (checked) {
    std::vector<std::uint64_t> length_offset;
    bool good = field_offsets(w, 0, &length_offset);
    FUZZ_CHECK(read.ended == !good);
    if (good) {
      std::uint8_t length = byte_at(before, length_offset[0]);
      std::vector<std::uint64_t> offsets;
      FUZZ_CHECK(field_offsets(w, length, &offsets));
      FUZZ_CHECK(text.size() == length);
      for (std::size_t i = 0; i < length; ++i)
        FUZZ_CHECK(static_cast<std::uint8_t>(text[i]) == byte_at(before, offsets[i + 1]));
    }
  }
  if (read.ended) return 0;
  // Far positions would make the memory file system hold a file that long.
  if (!checked && new_text.size() <= 255) return 0;

  host.terminal.written.clear();
  Outcome write = attempt([&] {
    bbs::ByteFile file = bbs::ByteFile::open(context, "BBS\\Data\\AllUsers.dat",
                                             bbs::Site::UserFile, bbs::ByteAccess::Update);
    bbs::write_length_prefixed_field(file, w.record, w.record_length, w.field, new_text);
    file.close();
  });
  std::string after = host.files.contents(kUserFile);
  if (new_text.size() > 255) {
    FUZZ_CHECK(write.ended && write.status == bbs::kExitUnforeseenFailure);
    FUZZ_CHECK(host.terminal.written.find("Illegal function call") != std::string::npos);
    FUZZ_CHECK(after == before);
    return 0;
  }
  FUZZ_CHECK(!write.ended);
  // Each byte goes to its own rounded position, the length byte first; with
  // positions halfway between bytes a later byte may land on an earlier one.
  std::vector<std::uint64_t> offsets;
  FUZZ_CHECK(field_offsets(w, new_text.size(), &offsets));
  std::string expected = before;
  std::string field = static_cast<char>(new_text.size()) + new_text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (expected.size() <= offsets[i]) expected.resize(offsets[i] + 1, '\0');
    expected[offsets[i]] = field[i];
  }
  FUZZ_CHECK(after == expected);
  return 0;
}
