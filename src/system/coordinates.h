// Cartesian coordinate files: finding, reading and writing them.
#pragma once

namespace varnos {

// Takes the coordinate file name (command line or prompt), reads the keyword
// file through setbasename() and the first structure of the file.
void getxyz();
// Reads one structure from the file open on the channel.
void readxyz(int unit);
// Writes the current structure to the file open on the channel.
void writexyz(int unit);

}  // namespace varnos
