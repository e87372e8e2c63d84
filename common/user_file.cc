#include "user_file.h"

#include <cstdio>
#include <string>

#include "foreseen_stop.h"
#include "operator_note.h"
#include "stops.h"

namespace bbs {

namespace {

// A user file that is no whole number of records of the length that
// ConfDesc.dat gives was written for another ConfDesc.dat: every name read
// from it is likely garbage. The run goes on, as it always has; the operator
// is told the figures. A fractional record length lets each record lie up
// to a byte over its share.
void warn_of_misfit(const RunContext& context, const std::string& user_path,
                    std::uint64_t user_bytes, const std::string& conference_path,
                    std::uint64_t conference_bytes, const UserFileGeometry& geometry) {
  double over = static_cast<double>(user_bytes) -
                static_cast<double>(geometry.user_count) * geometry.record_length;
  if (over < 1) return;
  char length[32];
  std::snprintf(length, sizeof length, "%.6g", static_cast<double>(geometry.record_length));
  FileSystem& files = *context.platform.files;
  warn_operator(context,
                "warning: " + printable_path(files.shown_path(user_path)) + " holds " +
                    std::to_string(user_bytes) + " bytes, not a whole number of user records of " +
                    length + " bytes, the length that the " + std::to_string(conference_bytes) +
                    " bytes of " + printable_path(files.shown_path(conference_path)) + " give (" +
                    std::to_string(static_cast<long long>(geometry.user_count)) + " records and " +
                    std::to_string(static_cast<long long>(over)) +
                    " bytes over); the names read may be wrong");
}

}  // namespace

UserFile open_user_file(const RunContext& context, ByteAccess access) {
  std::string conference_path = context.home_path + "ConfDesc.dat";
  FileProbe conference_probe = probe_file(context, conference_path, Site::ConferenceFile);
  if (!has_data(conference_probe))
    log_error_and_stop(context, "*** CONFDESC.DAT Not Found! ***",
                       absence(context, conference_path, conference_probe));
  ByteFile conferences = ByteFile::open(context, conference_path, Site::ConferenceFile);
  std::uint64_t conferences_bytes = conferences.size();
  UserFileGeometry geometry = measure_user_file_geometry(conferences_bytes);
  conferences.close();

  std::string user_path = context.data_path + "AllUsers.dat";
  FileProbe user_probe = probe_file(context, user_path, Site::UserFile);
  if (!has_data(user_probe))
    log_error_and_stop(context, "*** ALLUSER.DAT Not Found! ***",
                       absence(context, user_path, user_probe));
  ByteFile users = ByteFile::open(context, user_path, Site::UserFile, access);
  std::uint64_t user_bytes = users.size();
  geometry.user_count = count_user_records(user_bytes, geometry.record_length);
  warn_of_misfit(context, user_path, user_bytes, conference_path, conferences_bytes, geometry);
  return UserFile{geometry, std::move(users)};
}

}  // namespace bbs
