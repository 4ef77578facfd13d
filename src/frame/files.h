// File naming with versions ("name", "name_2", "name_3", ...) and channels.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varnos {

// Resolves a name to its newest existing version ("old") or to its first free
// version ("new"); status is lower-cased in place, any other status leaves the
// name alone.
void fileversion(std::string& filename, std::string& status);
// The name with a version: the name itself for version 1, else
// "name_<version>".
std::string versioned_name(const std::string& name, int version);
// The lowest version at which none of the names exists.
int first_free_version(const std::vector<std::string>& names);
// Creates a new file holding the text (create_new_file: the name appears
// only with its whole content, and two processes never take one name) as
// names.front() at the given version where that name is free, else at the
// first free version of all the names, which becomes the version: files made
// one after another, names holding those still to come, so share one
// suffix.  A version that another process takes between the look-up and the
// create is looked up again.  Under NOVERSION the name itself is taken where
// it is free, else the name that fileversion asks for.  Returns 0, or the
// error number of the call that failed; taken is the name taken or tried.
int create_in_version(const std::vector<std::string>& names, int& version, std::string_view text, std::string& taken);
// Gives the name its first free version and creates that file holding the
// text (create_in_version of the name alone).
int create_new_version(std::string& filename, std::string_view text);
// Adds a default extension to a name without one, then applies the version rule.
void defaultext(std::string& filename, const std::string& extension, const std::string& status);
// The lowest channel on which no file is open (never the console channels).
int freeunit();
// Opens an existing file on the channel for appending.
void openappend(int unit, const std::string& filename);

// Length of the name without its extension: the extension follows the last
// "." after the last directory separator (":", "/", "\", "]" or "~"); the
// whole trimmed length when there is none.
int name_length_without_extension(std::string_view name);
// Position of the last directory separator within the first length
// characters of the name, 0 when there is none.
int directory_part_length(std::string_view name, int length);

}  // namespace varnos
