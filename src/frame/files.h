// File naming with versions ("name", "name_2", "name_3", ...) and channels.
#pragma once

#include <string>

namespace varnos {

// Resolves a name to its newest existing version ("old") or to its first free
// version ("new"); status is lower-cased in place.
void fileversion(std::string& filename, std::string& status);
// Adds a default extension to a name without one, then applies the version rule.
void defaultext(std::string& filename, const std::string& extension, const std::string& status);
// The lowest channel on which no file is open (never 5 or 6).
int freeunit();
// Opens an existing file on the channel for appending.
void openappend(int unit, const std::string& filename);

}  // namespace varnos
