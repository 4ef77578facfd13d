// Saving the current point of an optimisation as a coordinate file, and the
// stop files through which a user ends a running calculation.
//
// Every file is written whole and checked: a file that is rewritten is
// replaced in one step (a temporary file renamed over it), so that a killed
// run leaves the previous complete save, and a save that cannot be written
// (a full disk, a folder without write permission) stops the run with a
// message naming the file, status 1.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "frame/arrays.h"

namespace varnos {

// Saves the point xx (x, y, z of every atom in atom order; values beyond the
// 3n coordinates, such as the annealing widths, are ignored) as save number
// ncycle with energy f, passes it to the graphical-interface link, and ends the
// run when a stop file ("varnos.end" or the base name with ".end") exists.
// A base-name stop file that was there when the run started (the very file,
// not one made, replaced or touched since, whatever its time stamp) was meant
// for an earlier run: it is removed with a note, and the run goes on.
//
// Without SAVE-CYCLE the save rewrites the current save file.  A rewrite
// costs file-system calls that take longer than a whole annealing step of a
// small system, so a save is written only when a second has passed since the
// file was last written, and at least kSaveSpacing times as long as that
// write took: a killed run loses at most that span, and writing takes at most
// about 2% of the run's time however slow the disk.  The save at which a stop
// file is found is always written.
void optsave(int ncycle, double f, const Array1<double>& xx);
inline constexpr std::chrono::seconds kSaveInterval{1};
inline constexpr int kSaveSpacing = 50;

// Creates names.front() holding the current structure, at the version given
// or at the first version free for all the names (create_in_version: runs
// started together in one folder never share a file, the files made one
// after another share one suffix, and a file appears only with its whole
// content), and makes it the file that the saves rewrite.  Returns the name
// taken.  routine names the caller in a failure message.
std::string start_save_file(const std::vector<std::string>& names, int& version, const char* routine);
// Replaces the named file's content by the current structure in one step.
void write_structure(const std::string& name, const char* routine);

}  // namespace varnos
