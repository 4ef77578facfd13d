// Test support for the pi-system: structures of a few elements given by their
// atom types and bonds, their force-field atom types, the keyword file, and a
// clean pi-system state.
#pragma once

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "forcefield/valence_setup_support.h"
#include "pisystem/pisystem.h"
#include "support/shared_tables.h"

namespace varnos::testing {

// Atom types 1 carbon, 2 nitrogen, 3 oxygen, 4 hydrogen, 5 fluorine, 6
// sulphur; each type its own class.
inline std::string pi_atom_types() {
  return "atom  1  1  C  \"Carbon\"    6  12.011  3\n"
         "atom  2  2  N  \"Nitrogen\"  7  14.007  3\n"
         "atom  3  3  O  \"Oxygen\"    8  15.999  2\n"
         "atom  4  4  H  \"Hydrogen\"  1   1.008  1\n"
         "atom  5  5  F  \"Fluorine\"  9  18.998  1\n"
         "atom  6  6  S  \"Sulphur\"  16  32.06   2\n";
}

struct Atom {
  int type;
  double x, y, z;
  std::vector<int> bonded;
};

inline std::string xyz_text(const std::vector<Atom>& atoms) {
  std::string text = std::to_string(atoms.size()) + "  test molecule\n";
  int i = 0;
  for (const Atom& a : atoms) {
    text += std::to_string(++i) + "  X  " + std::to_string(a.x) + "  " + std::to_string(a.y) + "  " +
            std::to_string(a.z) + "  " + std::to_string(a.type);
    for (int b : a.bonded) text += "  " + std::to_string(b);
    text += "\n";
  }
  return text;
}

// Ethylene in the xy plane, C1=C2 along x; the hydrogens of C2 twisted by
// theta degrees about the bond.
inline std::vector<Atom> ethylene(double theta = 0.0) {
  const double t = theta * std::numbers::pi / 180.0;
  const double hx = 0.545, hy = 0.944;
  return {{1, 0.0, 0.0, 0.0, {2, 3, 4}},
          {1, 1.34, 0.0, 0.0, {1, 5, 6}},
          {4, -hx, hy, 0.0, {1}},
          {4, -hx, -hy, 0.0, {1}},
          {4, 1.34 + hx, hy * std::cos(t), hy * std::sin(t), {2}},
          {4, 1.34 + hx, -hy * std::cos(t), -hy * std::sin(t), {2}}};
}


inline void reset_pi_state() { reset_shared_tables(); }

// Structure, atom types and keyword lines; the console is cleared afterwards.
template <class Console>
void set_up_pi_structure(Console& console, const std::vector<int>& types,
                         const std::vector<std::pair<int, int>>& bonds, const std::vector<std::string>& keywords,
                         const std::string& extra_parameters = "") {
  reset_pi_state();
  set_up_force_field(console, structure_xyz(types, bonds), pi_atom_types() + extra_parameters, keywords);
}

}  // namespace varnos::testing
