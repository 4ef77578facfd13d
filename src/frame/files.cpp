/*
 * Chooses file names and channels by looking at what already exists. Names are trimmed, split at
 * the extension and numbered with suffixes; fileversion only picks a name, while create_in_version
 * also creates the file and repeats the choice if the name was taken in between. The no_version
 * option turns the numbering off, and then a taken name is settled by the next argument or by
 * asking the user.
 */
#include "frame/files.h"

#include <algorithm>
#include <cerrno>

#include "frame/fatal.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "frame/sizes.h"
#include "frame/text.h"

namespace varnos {

namespace {

bool is_directory_separator(char c) { return c == ':' || c == '/' || c == '\\' || c == ']' || c == '~'; }

// A name as the program keeps it: at most LINE_LENGTH characters, no trailing blanks.
std::string file_name_text(std::string_view text) {
  // Cutting to the length limit comes first, so blanks exposed at the cut are trimmed too.
  if (static_cast<int>(text.size()) > LINE_LENGTH) text = text.substr(0, LINE_LENGTH);
  return std::string(text.substr(0, static_cast<std::size_t>(trimlen(text))));
}

}  // namespace

// A separator cancels any dot seen before it. For "run.1/mol.xyz" the candidate goes from 3 at the
// first dot to 13 at the slash, then to 9 at the last dot, which leaves "run.1/mol".
int name_length_without_extension(std::string_view name) {
  const int length = trimlen(name);
  int candidate = length;
  for (int i = 1; i <= length; ++i) {
    const char c = name[static_cast<std::size_t>(i - 1)];
    if (c == '.') {
      candidate = i - 1;
    } else if (is_directory_separator(c)) {
      candidate = length;
    }
  }
  return candidate;
}

int directory_part_length(std::string_view name, int length) {
  int last = 0;
  for (int i = 1; i <= length && i <= static_cast<int>(name.size()); ++i) {
    if (is_directory_separator(name[static_cast<std::size_t>(i - 1)])) last = i;
  }
  return last;
}

// The name is left alone when the unnumbered file does not exist, even if numbered ones do.
void fileversion(std::string& filename, std::string& status) {
  lowercase(status);
  const int length = trimlen(filename);
  if (length == 0) return;
  const std::string name = filename.substr(0, static_cast<std::size_t>(length));
  if (!file_exists(name)) return;
  std::string old_name = name;
  std::string new_name = name;
  if (!save_options.no_version) {
    int version = 1;
    // The scan stops at the first gap. With "a" and "a_2" present it ends with old_name "a_2" and
    // new_name "a_3"; a lone "a_5" beyond that gap is not seen.
    while (file_exists(new_name)) {
      old_name = new_name;
      ++version;
      new_name = versioned_name(name, version);
    }
  }
  if (status == "old") {
    filename = old_name;
  } else if (status == "new") {
    // After a numbered scan new_name was just found free, so this normally holds only under
    // no_version.
    if (file_exists(new_name)) {
      // The name itself is taken and versions are not wanted: the next
      // positional answer names the file, else the user is asked until the
      // name is free.
      bool given = false;
      std::string answer;
      nextarg(answer, given);
      if (given) new_name = file_name_text(answer);
      while (!given || new_name.empty() || file_exists(new_name)) {
        write_line("");
        write_prompt(" Enter File Name for Coordinate Output :  ");
        new_name = file_name_text(read_answer("FILEVERSION", "File Name for Coordinate Output"));
        given = true;
      }
    }
    filename = new_name;
  }
}

std::string versioned_name(const std::string& name, int version) {
  return version <= 1 ? name : name + "_" + std::to_string(version);
}

int first_free_version(const std::vector<std::string>& names) {
  int version = 1;
  // The version is captured by reference, so each increment is seen by the next test. With "a" and
  // "b_2" present, the names "a" and "b" give 3, the first number free for both.
  const auto taken = [&version](const std::string& name) { return file_exists(versioned_name(name, version)); };
  while (std::any_of(names.begin(), names.end(), taken)) ++version;
  return version;
}

int create_in_version(const std::vector<std::string>& names, int& version, std::string_view text, std::string& taken) {
  // Each repetition follows a version that another process took meanwhile.
  // A name that the create finds taken but the look-up does not see (a link
  // to nowhere) would be found free again: it is reported, never written
  // through.
  constexpr int kMaxAttempts = 1000;
  int error = 0;
  for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
    if (save_options.no_version) {
      taken = names.front();
      std::string status = "new";
      fileversion(taken, status);
    } else {
      // A version below 1 means none has been chosen yet. A version carried over from an earlier
      // file is kept while the first name is free at it, so names must not be empty.
      if (version < 1 || file_exists(versioned_name(names.front(), version))) version = first_free_version(names);
      taken = versioned_name(names.front(), version);
    }
    error = create_new_file(taken, text);
    // Only a name that is taken and visible is worth another attempt; success and other errors
    // leave the loop at once. If the attempts run out, EEXIST is returned.
    if (error != EEXIST || !file_exists(taken)) break;
  }
  return error;
}

int create_new_version(std::string& filename, std::string_view text) {
  int version = 0;
  // The braces copy filename into a new vector, so writing the result back through taken does not
  // disturb the base name.
  return create_in_version({filename}, version, text, filename);
}

void defaultext(std::string& filename, const std::string& extension, const std::string& status) {
  const int length = trimlen(filename);
  const std::string name = filename.substr(0, static_cast<std::size_t>(length));
  std::string mode = status;
  lowercase(mode);
  const bool has_extension = name_length_without_extension(name) != length;
  if (!has_extension) {
    // An existing file without an extension is used as it stands, before any extension or version
    // is applied.
    if (length > 0 && file_exists(name)) return;
    filename = name + "." + extension.substr(0, static_cast<std::size_t>(trimlen(extension)));
    fileversion(filename, mode);
  } else if (mode == "new") {
    fileversion(filename, mode);
  }
}

int freeunit() {
  for (int unit = 1; unit <= 99; ++unit) {
    // The console channels are skipped by number, whether or not they are reported as open.
    if (unit == io_units.input_unit || unit == io_units.output_unit) continue;
    if (!unit_is_open(unit)) return unit;
  }
  write_message(" FREEUNIT  --  No Available Fortran I/O Units");
  fatalstop();
}

void openappend(int unit, const std::string& filename) {
  if (!open_unit(unit, filename, FileMode::Append)) {
    write_message(" OPENAPPEND  --  Unable to Open " + filename);
    fatalstop();
  }
}

}  // namespace varnos
