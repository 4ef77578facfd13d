// The set-up routines of the implicit-solvation models, called by ksolv().
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/line_values.h"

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

// The word of a keyword that names one of `words` by its leading characters:
// the first of them that the value begins with (the list holds each longer
// word before its prefixes).  A value that begins with none of them is
// refused as an unknown `what`, and so is a missing value where the word is
// required.  Returns "" when the word is absent or refused.
std::string leading_word(LineValues& values, const std::vector<std::string_view>& words, std::string_view what,
                         Presence presence);

// The keywords of the generalized Kirkwood set-up, as read (the last line
// that is accepted wins).
struct KirkwoodKeywords {
  double gk_mixing = 2.455;         // GKC
  std::string radius_set = "BONDI";  // GK-RADIUS
};
KirkwoodKeywords read_kirkwood_keywords();

// The keywords of the cavity and dispersion set-up.
struct NonpolarKeywords {
  double solvent_pressure = 0.0327;  // SOLVENT-PRESSURE
  double surface_tension = 0.08;     // SURFACE-TENSION
};
NonpolarKeywords read_nonpolar_keywords();

// The Poisson-Boltzmann keywords, with the solver's presets.
struct PoissonKeywords {
  std::string solution = "MG-MANUAL";  // MG-AUTO, MG-MANUAL
  std::string radius_set = "BONDI";    // PB-RADIUS
  std::string surface_method = "SPL4";  // SRFM
  std::string boundary = "MDH";         // BCFL
  std::array<int, 3> grid_sizes{};      // APBS-GRID, 0 for an axis that keeps its automatic size
  double pdie = 1.0, sdie = 78.3, srad = 1.4, swin = 0.3, sdens = 10.0, smin = 3.0;
  struct Ion {
    int charge;
    double concentration, radius;
  };
  std::vector<Ion> ions;  // ION lines in file order, as many as the solver's settings hold
  // DIME and the grid spacings and centres, each given whole or not at all.
  std::optional<std::array<int, 3>> dime;
  std::optional<std::array<double, 3>> agrid, cgrid, fgrid, gcent, cgcent, fgcent;
};
PoissonKeywords read_poisson_keywords();

}  // namespace varnos
