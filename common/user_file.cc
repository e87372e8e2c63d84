#include "user_file.h"

#include <string>

#include "foreseen_stop.h"
#include "stops.h"
#include "user_file_warning.h"

namespace bbs {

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
