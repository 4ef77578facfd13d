// The set-up routines of the implicit-solvation models, called by ksolv().
#pragma once

#include <string>
#include <string_view>

#include "forcefield/assignment_frame.h"

namespace varnos {

void knonpolar();   // cavity and dispersion parameters ("GK", "PB")
void ksurfarea();   // atomic solvation parameters ("ASP", "SASA")
void khydrophobic();  // hydrophobic sites ("GB-HPMF", "GK-HPMF", "PB-HPMF")
void kborn();       // generalized Born radii and constants
// The constants that the Born-radius method derives from the solvation radii
// and descreening factors in place: the Still volumes and self terms, the OBC
// rescaling constants, the ACE volumes and class-pair constants.  Runs after
// the radii of every model that uses Born radii.
void kbornmethod();
void kkirkwood();   // generalized Kirkwood radii and constants
void kpoisson();    // Poisson-Boltzmann settings; hands them to the solver, which ends the run here

// Reports every charged atom whose Born radius would not be positive (its
// solvation radius, less the dielectric offset where the method subtracts
// it) and sets the abort flag.
void check_solvation_radii();

// The value word of a record (the next word that starts with a letter), upper-cased.
std::string value_word(const KeyRecord& record);

// True when a keyword value begins with the word.
bool word_begins(std::string_view value, std::string_view word);

}  // namespace varnos
