/*
 * Plays a table of small file-system scripts against whatever implementation a folder maker
 * supplies, and compares what each script saw with one expected line of text. A case names the
 * files to place first, the steps to take, and the wanted error and text. The steps go through a
 * Scenario, which turns results into words and keeps the first failure, so a case is judged by two
 * values at the end. The table is built once and lives as long as the program, because the test
 * parameters point into it. The parameterized test skips a case whose needs the folder lacks, then
 * places the files, runs the steps and compares.
 */
#include "file_system_contract.h"

#include <cctype>
#include <utility>

namespace bbs::contract {
namespace {

using namespace std::string_literals;

// Errors are turned into words so that they can stand in a case's expected text and be read in a
// failure message.
const char* kind_name(FsError error) {
  switch (error) {
    case FsError::None:
      return "None";
    case FsError::PathNotFound:
      return "PathNotFound";
    case FsError::AccessDenied:
      return "AccessDenied";
    case FsError::ShareViolation:
      return "ShareViolation";
    case FsError::NoFreeHandle:
      return "NoFreeHandle";
    case FsError::FileNotFound:
      return "FileNotFound";
    case FsError::DirectoryFull:
      return "DirectoryFull";
    case FsError::DiskFull:
      return "DiskFull";
    case FsError::BadName:
      return "BadName";
    case FsError::DeviceError:
      return "DeviceError";
    case FsError::NoSharing:
      return "NoSharing";
  }
  // Reached by a value that no case above lists. The switch has no default, so a compiler that
  // warns about unhandled enumerators can point at a new one.
  return "?";
}

// The result carries no length and need not end in a zero byte, so callers pass the view's size
// beside it.
const std::uint8_t* raw(std::string_view bytes) {
  return reinterpret_cast<const std::uint8_t*>(bytes.data());
}

// The name a path ends in, whichever separator the file system gave it.
std::string last_name(std::string_view path) {
  // The argument is a set of characters, not a sequence: "a\b/c" gives "c". A path without a
  // separator comes back whole, and one that ends in a separator gives an empty name.
  std::size_t slash = path.find_last_of("\\/");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// One case's steps against the folder: the first error any step meets is the
// outcome's, and a step on a file that did not open does nothing.
class Scenario {
 public:
  // Both members are references, so the folder has to outlive the scenario; steps() makes the
  // scenario on the stack inside the call that was given the folder.
  explicit Scenario(CaseFolder& folder) : folder_(folder), files_(folder.files()) {}

  CaseFolder& folder() { return folder_; }
  FileSystem& files() { return files_; }
  std::string path(std::string_view name) const { return folder_.path(name); }

  // Keeps the first failure for the outcome; true when the call went through.
  bool check(FsError error) {
    // Later failures are dropped: PathNotFound followed by DiskFull leaves PathNotFound. The steps
    // are not stopped by a failure, and the return value speaks of this call alone, not of the
    // outcome so far.
    if (outcome_.error == FsError::None) outcome_.error = error;
    return error == FsError::None;
  }
  // Joins the pieces with one space: "None" and then "PM" give "None PM". An empty piece after
  // others still adds its space, so cases that may see nothing put brackets round it.
  void see(std::string_view text) {
    if (!outcome_.seen.empty()) outcome_.seen += ' ';
    outcome_.seen += text;
  }
  // For an error that is the expected answer: it goes into the text and leaves the outcome's error
  // alone, where check() would make the case fail.
  void see(FsError error) { see(kind_name(error)); }
  // Does not end the steps, so the case has to return after it. The test then skips before it
  // compares anything.
  void skip(std::string reason) { outcome_.skipped = std::move(reason); }

  std::unique_ptr<FileHandle> open(std::string_view name, OpenAccess access, Opening opening) {
    std::unique_ptr<FileHandle> file;
    // The pointer starts out null and the later steps test for that, so a refused opening shows up
    // as the recorded error and not as a crash.
    check(files_.open(path(name), access, opening, &file));
    return file;
  }
  // An opening whose refusal is what the case looks at: seen, not an error.
  std::unique_ptr<FileHandle> try_open(std::string_view name, OpenAccess access, Opening opening) {
    std::unique_ptr<FileHandle> file;
    see(files_.open(path(name), access, opening, &file));
    return file;
  }

  void write(FileHandle* file, std::uint64_t offset, std::string_view bytes) {
    if (!file) return;
    std::size_t put = 0;
    // A write can succeed and still move fewer bytes than asked. The extra words make the seen
    // text differ from the wanted one, so the case fails with the count in view.
    if (check(file->write_at(offset, raw(bytes), bytes.size(), &put)) && put != bytes.size())
      see("short write " + std::to_string(put));
  }
  // Where the bytes went.
  std::uint64_t append(FileHandle* file, std::string_view bytes) {
    if (!file) return 0;
    std::size_t put = 0;
    std::uint64_t at = 0;
    check(file->append(raw(bytes), bytes.size(), &put, &at));
    // Unlike in write(), the count is compared even when the call failed, so a refused append can
    // leave both an error and these words.
    if (put != bytes.size()) see("short append " + std::to_string(put));
    return at;
  }
  std::string read(FileHandle* file, std::uint64_t offset, std::size_t count) {
    if (!file) return "";
    // The buffer has room for all that was asked and is then cut to what came: 8 bytes asked at
    // offset 4 of a 6-byte file give got = 2 and a string of 2. With got left at 0, a failed read
    // gives an empty string.
    std::string bytes(count, '\0');
    std::size_t got = 0;
    check(file->read_at(offset, reinterpret_cast<std::uint8_t*>(bytes.data()), count, &got));
    bytes.resize(got);
    return bytes;
  }
  std::uint64_t size(FileHandle* file) {
    std::uint64_t bytes = 0;
    if (file) check(file->size(&bytes));
    return bytes;
  }
  // Closes explicitly, because an error on closing would have no way out of a destructor. The
  // pointer is taken by reference and emptied, so a second close of the same file does nothing.
  void close(std::unique_ptr<FileHandle>& file) {
    if (file) check(file->close());
    file.reset();
  }

  // What the folder holds, seen beside the file system: "name=bytes" for a
  // file, "name/" for a folder.
  void see_folder() {
    // The bar sets the listing apart from the words before it and is all that an empty folder
    // shows. The expected texts depend on the order in which names() lists the entries.
    std::string shown = "|";
    for (const std::string& name : folder_.names()) {
      // No value marks a folder, while an empty file has a value of no bytes: the first shows as
      // "Data/", the second as "Empty.dat=".
      std::optional<std::string> bytes = folder_.contents(name);
      shown += " " + name + (bytes ? "=" + *bytes : "/");
    }
    see(shown);
  }

  Outcome outcome() const { return outcome_; }

 private:
  CaseFolder& folder_;
  FileSystem& files_;
  Outcome outcome_;
};

// Makes steps on a Scenario into a function of the folder alone. Each call starts a fresh
// Scenario, so nothing seen or failed carries over from one run to the next. Handles that the
// steps keep in local variables are gone when act returns, before the outcome is handed back.
std::function<Outcome(CaseFolder&)> steps(std::function<void(Scenario&)> act) {
  return [act = std::move(act)](CaseFolder& folder) {
    Scenario scenario(folder);
    act(scenario);
    return scenario.outcome();
  };
}

// The last field is the directory flag, which decides in the test whether the entry is made as a
// folder or put as a file.
Placed file(std::string name, std::string bytes) {
  return {std::move(name), std::move(bytes), false};
}
Placed folder(std::string name) {
  return {std::move(name), "", true};
}

constexpr OpenAccess kAccesses[] = {OpenAccess::ReadOnly, OpenAccess::ReadWrite,
                                    OpenAccess::WriteOnly};

// Cases about which openings succeed, what they create or empty, and which of them can stand side
// by side. Where a case gives no last field it relies on the default for its needs.
std::vector<FileSystemCase> openings() {
  return {
      {"ExistingOpensTheFileAsItIs",
       {file("ConfDesc.dat", "abcdef")},
       steps([](Scenario& s) {
         auto f = s.open("ConfDesc.dat", OpenAccess::ReadOnly, Opening::Existing);
         s.see(std::to_string(s.size(f.get())) + " " + s.read(f.get(), 0, 6));
         s.close(f);
         s.see_folder();
       }),
       {FsError::None, "6 abcdef | ConfDesc.dat=abcdef"}},
      {"ExistingNeverCreates",
       {},
       steps([](Scenario& s) {
         // One refusal for each of the three accesses; the bare bar at the end shows that even the
         // writing ones left no file behind.
         for (OpenAccess access : kAccesses) s.try_open("ConfDesc.dat", access, Opening::Existing);
         s.see_folder();
       }),
       {FsError::None, "FileNotFound FileNotFound FileNotFound |"}},
      {"AMissingFolderIsPathNotFound",
       {},
       steps([](Scenario& s) {
         // Log and NewBatch may create a file, but not the folder it should lie in, so all three
         // openings report the path and not the file.
         for (Opening opening : {Opening::Existing, Opening::Log, Opening::NewBatch})
           s.try_open("Missing\\AllUsers.dat", OpenAccess::ReadWrite, opening);
         s.see_folder();
       }),
       {FsError::None, "PathNotFound PathNotFound PathNotFound |"}},
      {"NamesInAnyCaseFindTheFile",
       {folder("Data"), file("Data\\AllUsers.dat", "users")},
       steps([](Scenario& s) {
         // Both the folder and the file are spelled in another case than they were placed in, so
         // each part of the path has to be matched, not just the last one.
         auto f = s.open("DATA\\allusers.DAT", OpenAccess::ReadWrite, Opening::Existing);
         s.see(s.read(f.get(), 0, 5));
         FileProbe found;
         s.check(s.files().probe(s.path("data\\ALLUSERS.dat"), &found));
         s.see(std::to_string(found.bytes));
       }),
       {FsError::None, "users 5"}},
      {"ALogIsCreatedUnderTheNameGiven",
       {},
       steps([](Scenario& s) {
         auto f = s.open("Activity.001", OpenAccess::ReadWrite, Opening::Log);
         s.see(std::to_string(s.size(f.get())));
         s.close(f);
         s.see_folder();
       }),
       {FsError::None, "0 | Activity.001="}},
      {"ALogThatIsThereIsKept",
       {file("Error.log", "earlier")},
       steps([](Scenario& s) {
         auto f = s.open("Error.log", OpenAccess::ReadWrite, Opening::Log);
         s.see(std::to_string(s.size(f.get())));
         s.close(f);
         s.see_folder();
       }),
       {FsError::None, "7 | Error.log=earlier"}},
      {"ALogInAnotherCaseIsTheOneThere",
       {file("ERROR.LOG", "earlier")},
       steps([](Scenario& s) {
         auto f = s.open("Error.log", OpenAccess::ReadWrite, Opening::Log);
         // The 7 is the offset the byte went to, just after "earlier". The listing then shows one
         // file under its old spelling, so no second log was made beside it.
         s.see(std::to_string(s.append(f.get(), "+")));
         s.close(f);
         s.see_folder();
       }),
       {FsError::None, "7 | ERROR.LOG=earlier+"}},
      {"ANewBatchIsCreatedWhereNoneIs",
       {},
       steps([](Scenario& s) {
         auto f = s.open("PreScan.new", OpenAccess::WriteOnly, Opening::NewBatch);
         s.close(f);
         s.see_folder();
       }),
       {FsError::None, "| PreScan.new="}},
      {"ANewBatchTakesNothingOfAStaleOne",
       {file("PreScan.new", "stale lines")},
       steps([](Scenario& s) {
         auto f = s.open("PreScan.new", OpenAccess::WriteOnly, Opening::NewBatch);
         // The size is asked before the write, so 0 shows that the opening itself emptied the
         // file. If the old bytes stayed, the shorter "@Echo" would leave "@Echo lines" behind.
         s.see(std::to_string(s.size(f.get())));
         s.write(f.get(), 0, "@Echo");
         s.close(f);
         s.see_folder();
       }),
       {FsError::None, "0 | PreScan.new=@Echo"}},
      // Readers may still look at the batch file being written.
      {"ANewBatchIsHeldAgainstASecondOne",
       {},
       steps([](Scenario& s) {
         auto first = s.open("PreScan.new", OpenAccess::WriteOnly, Opening::NewBatch);
         s.write(first.get(), 0, "@Echo");
         // The refused opening must not empty the file either: the reader opened next still finds
         // "@Echo". It asks for 8 bytes and gets those 5.
         s.try_open("PreScan.new", OpenAccess::WriteOnly, Opening::NewBatch);
         auto reader = s.try_open("PreScan.new", OpenAccess::ReadOnly, Opening::Existing);
         s.see(s.read(reader.get(), 0, 8));
         s.close(reader);
         s.close(first);
         // With the first handle closed the name is free again, and this opening empties the file,
         // which is why the listing ends in "PreScan.new=".
         auto again = s.try_open("PreScan.new", OpenAccess::WriteOnly, Opening::NewBatch);
         s.close(again);
         s.see_folder();
       }),
       {FsError::None, "ShareViolation None @Echo None | PreScan.new="}},
      // Two runs on one record: the second's hold waits for the first's
      // file to close; bytes beside the held ones are free. A hold stops
      // only holds: the host and a scan read the held bytes meanwhile.
      {"AHoldOfBytesKeepsAnotherOpeningsHoldOff",
       {file("AllUsers.dat", "0123456789abcdefghij")},
       steps([](Scenario& s) {
         auto first = s.open("AllUsers.dat", OpenAccess::ReadWrite, Opening::Existing);
         auto second = s.open("AllUsers.dat", OpenAccess::ReadWrite, Opening::Existing);
         // hold_bytes is called on the handles directly, without the null test that the Scenario
         // steps make. Returning here loses nothing, since open() has already recorded the error.
         if (!first || !second) return;
         constexpr std::chrono::milliseconds kNoWait{0};
         // This hold covers bytes 4 to 11. The next asks for 8 to 15, overlaps at 8 to 11 and is
         // refused; the one after asks for 12 to 15, which only touches the first, and is granted.
         s.see(first->hold_bytes(4, 8, kNoWait));
         s.see(second->hold_bytes(8, 8, kNoWait));
         s.see(second->hold_bytes(12, 4, kNoWait));
         // Bytes 6 and 7 lie inside the first handle's hold, yet the second handle reads "67" from
         // them.
         s.see(s.read(second.get(), 6, 2));
         s.write(first.get(), 4, "PM");
         s.close(first);
         s.see(second->hold_bytes(4, 8, kNoWait));
         s.see(s.read(second.get(), 4, 2));
       }),
       {FsError::None, "None ShareViolation None 67 None PM"}},
      {"OpeningsButTheBatchFilesAreShared",
       {file("AllUsers.dat", "AM")},
       steps([](Scenario& s) {
         auto writer = s.open("AllUsers.dat", OpenAccess::ReadWrite, Opening::Existing);
         auto reader = s.open("AllUsers.dat", OpenAccess::ReadOnly, Opening::Existing);
         auto log = s.open("AllUsers.dat", OpenAccess::ReadWrite, Opening::Log);
         // The writer is still open when the other two read, so its bytes have to be visible to
         // them before any close.
         s.write(writer.get(), 0, "PM");
         s.see(s.read(reader.get(), 0, 2) + " " + s.read(log.get(), 0, 2));
       }),
       {FsError::None, "PM PM"}},
      {"AFileDoesWhatItWasOpenedFor",
       {file("AllUsers.dat", "users")},
       steps([](Scenario& s) {
         std::unique_ptr<FileHandle> f;
         std::size_t moved = 0;
         std::uint8_t byte = 'x';
         s.check(
             s.files().open(s.path("AllUsers.dat"), OpenAccess::ReadOnly, Opening::Existing, &f));
         // Goes to the handle directly, because the refusal is the wanted answer and s.write()
         // would record it as the case's error.
         if (f) s.see(f->write_at(0, &byte, 1, &moved));
         s.check(
             s.files().open(s.path("AllUsers.dat"), OpenAccess::WriteOnly, Opening::Existing, &f));
         if (f) s.see(f->read_at(0, &byte, 1, &moved));
         f.reset();
         s.see_folder();
       }),
       {FsError::None, "AccessDenied AccessDenied | AllUsers.dat=users"}},
      {"AFolderIsNoFile",
       {folder("Data"), file("AllUsers.dat", "users")},
       steps([](Scenario& s) {
         s.try_open("Data", OpenAccess::ReadOnly, Opening::Existing);
         s.try_open("Data", OpenAccess::ReadWrite, Opening::Existing);
         s.try_open("Data", OpenAccess::ReadWrite, Opening::Log);
         s.try_open("Data", OpenAccess::WriteOnly, Opening::NewBatch);
         FileProbe found;
         s.see(s.files().probe(s.path("Data"), &found));
         // Four openings, the probe and this removal give the six AccessDenied in the expected
         // text, and "Data/" in the listing shows that the folder survived.
         s.see(s.files().remove(s.path("Data")));
         for (const char* name : {"Data", "AllUsers.dat", "Missing"})
           s.see(s.files().is_directory(s.path(name)) ? "folder" : "no");
         s.see_folder();
       }),
       {FsError::None,
        "AccessDenied AccessDenied AccessDenied AccessDenied AccessDenied AccessDenied folder no "
        "no | AllUsers.dat=users Data/"}},
      {"DevicesAreRefused",
       {},
       steps([](Scenario& s) {
         // Read without a test for a value: the case is marked Needs::Device, and the test skips
         // it when the folder offers no device.
         std::string device = *s.folder().device();
         std::unique_ptr<FileHandle> f;
         s.see(s.files().open(device, OpenAccess::ReadOnly, Opening::Existing, &f));
         s.see(s.files().open(device, OpenAccess::WriteOnly, Opening::Existing, &f));
         s.see(s.files().open(device, OpenAccess::WriteOnly, Opening::Log, &f));
       }),
       {FsError::None, "DeviceError DeviceError DeviceError"},
       Needs::Device},
  };
}

std::vector<FileSystemCase> transfers() {
  return {
      {"ReadsPastTheEndGiveWhatIsThere",
       {file("AllUsers.dat", "abcdef")},
       steps([](Scenario& s) {
         auto f = s.open("AllUsers.dat", OpenAccess::ReadOnly, Opening::Existing);
         // Offset 4 is two bytes before the end, 6 is the end itself and 100 lies far past it.
         // None of them is an error; the brackets make the two empty reads visible.
         for (std::uint64_t offset : {4, 6, 100}) s.see("[" + s.read(f.get(), offset, 8) + "]");
       }),
       {FsError::None, "[ef] [] []"}},
      {"WritesGoWhereTheyAreAimed",
       {file("AllUsers.dat", "abcdef")},
       steps([](Scenario& s) {
         auto f = s.open("AllUsers.dat", OpenAccess::ReadWrite, Opening::Existing);
         s.write(f.get(), 2, "XY");
         s.see(s.read(f.get(), 0, 16));
         // The file is 6 bytes long, so a write at 8 leaves a gap at 6 and 7 that has to read as
         // zeros, and the size becomes 9. The expected text is a std::string literal because a
         // plain C string would end at the first of those zeros.
         s.write(f.get(), 8, "Z");
         s.see(std::to_string(s.size(f.get())));
         s.close(f);
         s.see_folder();
       }),
       {FsError::None, "abXYef 9 | AllUsers.dat=abXYef\0\0Z"s}},
      // Another program's line that arrives after the opening stays; the
      // append follows it, and a positioned write after it is not drawn to
      // the end.
      {"AnAppendGoesToTheEndAsItStandsThen",
       {file("Activity.001", "mine1")},
       steps([](Scenario& s) {
         auto f = s.open("Activity.001", OpenAccess::ReadWrite, Opening::Log);
         s.folder().add_to("Activity.001", "theirs");
         // "mine1" and "theirs" make 11 bytes, so "mine2" goes to 11, not to the 5 that was the
         // end at opening. The file then ends at 16, where the "!" goes although a write at 0 came
         // between.
         s.see(std::to_string(s.append(f.get(), "mine2")));
         s.write(f.get(), 0, "M");
         s.see(std::to_string(s.append(f.get(), "!")));
         s.close(f);
         s.see_folder();
       }),
       {FsError::None, "11 16 | Activity.001=Mine1theirsmine2!"}},
      {"TruncateCutsTheFileThere",
       {file("Error.log", "earlier\r\n\x1a")},
       steps([](Scenario& s) {
         auto f = s.open("Error.log", OpenAccess::ReadWrite, Opening::Log);
         // Called on the handle directly, hence the null test; None adds nothing to the error that
         // open() recorded. Cutting at 7 drops the last three of the 10 bytes, and the append then
         // lands at 7.
         s.check(f ? f->truncate(7) : FsError::None);
         s.see(std::to_string(s.size(f.get())));
         s.see(std::to_string(s.append(f.get(), "+")));
         s.close(f);
         s.see_folder();
       }),
       {FsError::None, "7 7 | Error.log=earlier+"}},
  };
}

// Puts a probe into one word: the error's name, the size, or "none". A missing file in a folder
// that exists is an answer and not an error, and "none" keeps it apart from an empty file's "0".
std::string probed(Scenario& s, std::string_view name) {
  FileProbe found;
  FsError error = s.files().probe(s.path(name), &found);
  if (error != FsError::None) return kind_name(error);
  return found.exists ? std::to_string(found.bytes) : "none";
}

std::vector<FileSystemCase> names() {
  return {
      {"ProbeFindsWithoutOpeningOrCreating",
       {file("Empty.dat", ""), file("Full.dat", "abc"), folder("Data")},
       steps([](Scenario& s) {
         for (const char* name : {"ConfDesc.dat", "Empty.dat", "Full.dat", "Data", "Missing\\A"})
           s.see(probed(s, name));
         s.see_folder();
       }),
       {FsError::None, "none 0 3 AccessDenied PathNotFound | Data/ Empty.dat= Full.dat=abc"}},
      {"RemoveTakesTheFileAway",
       {file("PreScan.bat", "old"), file("Error.log", "kept")},
       steps([](Scenario& s) {
         s.check(s.files().remove(s.path("PreScan.bat")));
         s.see_folder();
       }),
       {FsError::None, "| Error.log=kept"}},
      {"RemovingWhatIsNotThereSaysSo",
       {},
       steps([](Scenario& s) {
         s.see(s.files().remove(s.path("PreScan.bat")));
         s.see(s.files().remove(s.path("Missing\\PreScan.bat")));
       }),
       {FsError::None, "FileNotFound PathNotFound"}},
      {"RenameReplacesTheFileThere",
       {file("PreScan.new", "new"), file("PreScan.bat", "old")},
       steps([](Scenario& s) {
         s.check(s.files().rename(s.path("PreScan.new"), s.path("PreScan.bat")));
         s.see_folder();
       }),
       {FsError::None, "| PreScan.bat=new"}},
      // Moved while still held, so that no other run can take it over
      // between the last line and the move.
      {"TheBatchFileMovesIntoPlaceWhileHeld",
       {file("PreScan.bat", "old")},
       steps([](Scenario& s) {
         // The handle stays open across the rename and is closed afterwards, so both the move and
         // the later close have to work on a file that changed its name.
         auto f = s.open("PreScan.new", OpenAccess::WriteOnly, Opening::NewBatch);
         s.write(f.get(), 0, "@Echo");
         s.check(s.files().rename(s.path("PreScan.new"), s.path("PreScan.bat")));
         s.close(f);
         s.see_folder();
       }),
       {FsError::None, "| PreScan.bat=@Echo"}},
      // A file put in place anew keeps the name of the one it replaces.
      {"SpelledGivesTheNameTheFolderHolds",
       {file("PRESCAN.BAT", "old")},
       steps([](Scenario& s) {
         std::string there = s.files().spelled(s.path("PreScan.bat"));
         std::unique_ptr<FileHandle> f;
         // Opening what spelled() returned shows that it is a whole path that can be used, not
         // just a file name. A name that is not there comes back as it was asked for.
         s.check(s.files().open(there, OpenAccess::ReadOnly, Opening::Existing, &f));
         s.see(last_name(there) + " " + s.read(f.get(), 0, 3));
         s.see(last_name(s.files().spelled(s.path("Missing.bat"))));
       }),
       {FsError::None, "PRESCAN.BAT old Missing.bat"}},
      {"SpellingsOfANameThatIsThereOrNot",
       {file("PRESCAN.BAT", "old")},
       steps([](Scenario& s) {
         for (const char* name : {"PreScan.bat", "Missing.bat"}) {
           // The text starts with the bracket, so a size above 1 means that a name is already in
           // it and a space is due. Unlike spelled(), spellings() gives nothing for a missing
           // name.
           std::string shown = "[";
           for (const std::string& spelling : s.files().spellings(s.path(name)))
             shown += (shown.size() > 1 ? " " : "") + last_name(spelling);
           s.see(shown + "]");
         }
       }),
       {FsError::None, "[PRESCAN.BAT] []"}},
      // PreScan.bat and PRESCAN.BAT side by side in a tree DOS wrote: the
      // exact name first, else the first in byte order, then the others.
      {"SpellingsOfADosTree",
       {file("PreScan.bat", "a"), file("PRESCAN.BAT", "b"), file("prescan.bat", "c")},
       steps([](Scenario& s) {
         // The first name is there exactly and leads its list. The second matches no entry
         // exactly, so byte order decides: capitals sort before small letters, which puts
         // PRESCAN.BAT first, then PreScan.bat, then prescan.bat.
         for (const char* name : {"PreScan.bat", "Prescan.BAT"}) {
           s.see(last_name(s.files().spelled(s.path(name))) + ":");
           for (const std::string& spelling : s.files().spellings(s.path(name)))
             s.see(last_name(spelling));
         }
       }),
       {FsError::None,
        "PreScan.bat: PreScan.bat PRESCAN.BAT prescan.bat PRESCAN.BAT: PRESCAN.BAT PreScan.bat "
        "prescan.bat"},
       Needs::NamesApartByCase},
      {"AFileKnowsWhetherItsNameStillHoldsIt",
       {file("AllUsers.dat", "users"), file("AllUsers.new", "other")},
       steps([](Scenario& s) {
         auto f = s.open("AllUsers.dat", OpenAccess::ReadWrite, Opening::Existing);
         for (const char* name : {"AllUsers.dat", "allusers.DAT", "AllUsers.new", "AllUsers.old"}) {
           // A name that holds another file and a name that holds none both have to answer false
           // without an error, since an error would go through check() and fail the case.
           bool same = false;
           if (f) s.check(f->still_named(s.path(name), &same));
           s.see(same ? "same" : "other");
         }
       }),
       {FsError::None, "same same other other"}},
      // Another program's new user file put in place of the open one.
      {"AFileReplacedUnderItsNameIsNoLongerNamed",
       {file("AllUsers.dat", "users")},
       steps([](Scenario& s) {
         auto f = s.open("AllUsers.dat", OpenAccess::ReadWrite, Opening::Existing);
         // Some systems refuse to replace a file that is open. The case is then skipped, since the
         // state it asks about cannot be brought about there.
         if (!s.folder().replace("AllUsers.dat", "fresh"))
           return s.skip("the system keeps the name of an open file");
         // Starts as the wrong answer, so a still_named that left it untouched would show "same"
         // and fail the case.
         bool same = true;
         if (f) s.check(f->still_named(s.path("AllUsers.dat"), &same));
         s.see(same ? "same" : "other");
       }),
       {FsError::None, "other"}},
  };
}

}  // namespace

// Built on the first call and not changed after that, so references and pointers to its elements
// stay good for the rest of the program.
const std::vector<FileSystemCase>& file_system_cases() {
  static const std::vector<FileSystemCase> cases = [] {
    std::vector<FileSystemCase> all;
    // The elements of a braced list are const, so part is a copy; that copy is what lets each case
    // be moved out of it.
    for (auto part : {openings(), transfers(), names()})
      for (FileSystemCase& c : part) all.push_back(std::move(c));
    return all;
  }();
  return cases;
}

std::vector<ContractRun> contract_runs(const FolderMaker& make_folder) {
  std::vector<ContractRun> runs;
  // The loop variable has to be a reference: the address taken is that of the element in the
  // static table, while that of a copy would dangle after each turn.
  for (const FileSystemCase& c : file_system_cases()) runs.push_back({make_folder, &c});
  return runs;
}

// GoogleTest accepts only letters, digits and underscores here and wants each name once, so the
// case names in the tables have to keep to that.
std::string run_name(const ::testing::TestParamInfo<ContractRun>& info) {
  return info.param.held_case->name;
}

// GoogleTest finds this by the argument's namespace, so it has to stay in the same one as
// ContractRun. Without it a failure would print the parameter as raw bytes.
void PrintTo(const ContractRun& run, std::ostream* out) {
  *out << run.held_case->name;
}

TEST_P(FileSystemContract, Holds) {
  const FileSystemCase& c = *GetParam().held_case;
  std::unique_ptr<CaseFolder> folder = GetParam().make_folder();
  // The needs are tested before anything is placed: where case does not tell names apart, the
  // files of such a case would land on one another.
  if (c.needs == Needs::NamesApartByCase && !folder->holds_names_apart_by_case())
    GTEST_SKIP() << "this file system holds no two names that differ only in case";
  if (c.needs == Needs::Device && !folder->device()) GTEST_SKIP() << "no devices here";
  // Entries are made in the order listed, so a case lists a folder ahead of the files inside it,
  // as with "Data" and "Data\AllUsers.dat".
  for (const Placed& placed : c.given) {
    if (placed.directory) {
      folder->make_directory(placed.name);
    } else {
      folder->put(placed.name, placed.bytes);
    }
  }
  Outcome got = c.act(*folder);
  if (!got.skipped.empty()) GTEST_SKIP() << got.skipped;
  // One side is made a std::string so that the text is compared; two plain C strings would be
  // compared by address. Neither expectation stops the test, so a wrong error still shows what was
  // seen.
  EXPECT_EQ(kind_name(got.error), std::string(kind_name(c.want.error)));
  EXPECT_EQ(got.seen, c.want.seen);
}

}  // namespace bbs::contract
