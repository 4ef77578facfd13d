// Cartesian coordinate files: finding, reading and writing them, the check for
// atoms on top of each other, and the error dump of the current structure.
#pragma once

#include <string>

namespace varnos {

// Takes the coordinate file name (command line or prompt), reads the keyword
// file through setbasename() and the first structure of the file.
void getxyz();
// Reads one structure from the file open on the channel; when the channel is
// not open, reads the base name's ".xyz" file itself.  Every value of a line
// is read whole or refused, and the run stops with the atom (or the periodic
// box), the value as written and the line (counted from where the call starts
// reading):
//   " READXYZ  --  Error in Coordinate File at Atom     1: -1,847663 has a
//    Decimal Comma at Line 3"
// An atom line after the last atom that the count line gives is refused; any
// other line after it (the count line of the next structure) is left for the
// next call.  Lines are read as every text file is (frame/text_input.h); a
// coordinate file in UTF-16, or holding a NUL byte, stops the run with a
// message that names it by the name given (the file's own name when the call
// opens it).
void readxyz(int unit, const std::string& name = {});
// Writes the current structure to the file open on the channel; when the
// channel is not open, writes the first free version of the base name's ".xyz".
void writexyz(int unit);
// The current structure in the coordinate-file layout, as writexyz writes it.
std::string xyz_text();
// The first atom whose line of that text would not read back: a coordinate
// that is not finite or too large for its field (written as asterisks); 0
// when every atom's line reads back.
int first_atom_beyond_fields();
// clash is set when any two atoms have identical coordinates (each such pair
// is reported as a warning).
void chkxyz(bool& clash);
// Writes the current structure to the first free version of the base name's
// ".err" file, in the format of the current coordinate type.
void dumperrfile();

// Opens a new output file on the channel; a file that cannot be created stops
// the run with a message naming the routine and the file.
void open_output_file(int unit, const std::string& name, const char* routine);

}  // namespace varnos
