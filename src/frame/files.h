// File naming with versions ("name", "name_2", "name_3", ...) and channels.
#pragma once

#include <string>
#include <string_view>

namespace varnos {

// Resolves a name to its newest existing version ("old") or to its first free
// version ("new"); status is lower-cased in place, any other status leaves the
// name alone.
void fileversion(std::string& filename, std::string& status);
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
