// Fixed capacities of the program's tables.  Storage is sized by the run; these
// limits only decide when a table is full, and the messages name them.
#pragma once

namespace varnos {

constexpr int MAXATM = 100000;    // atoms
constexpr int MAXVAL = 8;         // atoms bonded to one atom (1-2 list)
constexpr int MAXVAL2 = 24;       // 1-3 list of one atom
constexpr int MAXVAL3 = 72;       // 1-4 list of one atom
constexpr int MAXVAL4 = 216;      // 1-5 list of one atom
constexpr int MAXBND = 200000;    // bonds
constexpr int MAXANG = 400000;    // bond angles
constexpr int MAXTORS = 600000;   // torsions
constexpr int MAXBITOR = 800000;  // adjacent torsion pairs
constexpr int MAXRING = 10000;    // rings of each size
constexpr int MAXTYP = 5000;      // atom types
constexpr int MAXCLASS = 1000;    // atom classes
constexpr int MAXKEY = 25000;     // keyword-file lines (the 25000th stops the run)
constexpr int MAXPRM = 25000;     // parameter-file lines
constexpr int MAXARG = 20;        // command-line arguments kept
constexpr int MAXGRP = 1000;      // atom groups
constexpr int MAXCELL = 10000;    // replica cells
constexpr int MAXVLST = 1800;     // van der Waals list entries per site
constexpr int MAXELST = 1200;     // electrostatic list entries per site
constexpr int MAXULST = 100;      // preconditioner list entries per site
constexpr int LINE_LENGTH = 120;  // keyword, parameter and file-name texts

}  // namespace varnos
