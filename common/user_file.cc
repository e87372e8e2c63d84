/*
 * Works out the user file's record length from the size of the conference file, then opens the
 * user file and counts its records with that length. The conference file is closed again before
 * the user file is touched.
 */
#include "user_file.h"

#include <string>

#include "foreseen_stop.h"
#include "stops.h"

namespace bbs {

UserFile open_user_file(const RunContext& context, ByteAccess access) {
  std::string conference_path = context.home_path + "ConfDesc.dat";
  if (!file_has_data(context, conference_path, Site::ConferenceFile))
    log_error_and_stop(context, "*** CONFDESC.DAT Not Found! ***");
  ByteFile conferences = ByteFile::open(context, conference_path, Site::ConferenceFile);
  UserFileGeometry geometry = measure_user_file_geometry(conferences.size());
  conferences.close();

  std::string user_path = context.data_path + "AllUsers.dat";
  if (!file_has_data(context, user_path, Site::UserFile))
    log_error_and_stop(context, "*** ALLUSER.DAT Not Found! ***");
  ByteFile users = ByteFile::open(context, user_path, Site::UserFile, access);
  // The count depends on the record length measured above, so the conference file has to come
  // first.
  geometry.user_count = count_user_records(users.size(), geometry.record_length);
  return UserFile{geometry, std::move(users)};
}

}  // namespace bbs
