// The set-up routines of the implicit-solvation models, called by ksolv().
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The word of a record that names one of `words`: the first of them that the
// record's value begins with (the list holds each longer word before its
// prefixes).  A value that begins with none of them, or no value unless the
// word is optional, is refused as an unknown (or missing) `what`, and a value
// after the word as an extra value; nothing is returned then.  An optional
// word that is absent gives "".
std::optional<std::string> record_word(std::string_view routine, const KeyRecord& record,
                                       const std::vector<std::string_view>& words, const std::string& what,
                                       bool optional = false);

}  // namespace varnos
