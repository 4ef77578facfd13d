// File naming with versions ("name", "name_2", "name_3", ...) and channels.
#pragma once

#include <string>
#include <string_view>

namespace varnos {

// Resolves a name to its newest existing version ("old") or to its first free
// version ("new"); status is lower-cased in place, any other status leaves the
// name alone.
void fileversion(std::string& filename, std::string& status);
// Gives the name its first free version (fileversion, status "new") and
// creates that file holding the text with an exclusive create, so that two
// processes never take the same name: a version that another process creates
// between the look-up and the create is looked up again.  Returns 0, or the
// error number of the call that failed; the name is the one taken or tried.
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
