// Saving the current point of an optimisation as a coordinate file, and the
// stop files through which a user ends a running calculation.
//
// Every file is written whole and checked: a file that is rewritten is
// replaced in one step (a temporary file renamed over it), so that a killed
// run leaves the previous complete save, and a save that cannot be written
// (a full disk, a folder without write permission) stops the run with a
// message naming the file, status 1.  Only a structure that reads back is
// written, so that a save file always holds one.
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
// A point whose structure would not read back (first_atom_beyond_fields: a
// coordinate that is not finite, or beyond what the coordinate reader takes)
// is not saved: the save file keeps the last save that reads back, written
// now if the spacing below had left it unwritten, and with SAVE-CYCLE no file
// or frame is written for it.  A stop file found at such a point ends the run
// with a line that names the point, the atom and what the save file holds:
//   " OPTSAVE  --  Annealing Step    12 not Saved, Coordinates of Atom     1
//    too Large; argon13.010 Holds the Structure of Annealing Step     0"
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
// content), and makes it the file that the saves rewrite.  structure names
// that first content in the lines that say what the file holds ("Random
// Start").  Returns the name taken.  routine names the caller in a failure
// message.
std::string start_save_file(const std::vector<std::string>& names, int& version, const std::string& structure,
                            const char* routine);
// Names the saves that follow, in the lines that say what the save file
// holds, by what their numbers count ("Annealing Step", "Minimization
// Iteration"); "Save" until a name is given.
void name_saves(const std::string& label);
// Replaces the save file's content by the current structure in one step, when
// that reads back; otherwise leaves the file with the last save that does (as
// optsave does) and returns false.
bool write_structure(const char* routine);
// The save file and what it holds: "argon13.010 Holds the Random Start",
// "argon13.010 Holds the Structure of Annealing Step    12".
std::string save_file_holds();

}  // namespace varnos
