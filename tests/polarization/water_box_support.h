// Test support: the first waters of the periodic box of multipole waters of
// our fixtures (data/mpole_water_box.xyz, with data/mpole_water_dimer.prm)
// set up as the program does, with the given keyword lines, in the current
// directory (a TempDir of the test).
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "forcefield/ff_input_support.h"
#include "forcefield/mechanic.h"
#include "forcefield/parameter_file.h"
#include "frame/run_control.h"
#include "system/coordinates.h"
#include "system/ff_settings.h"
#include "system/term_switches.h"

namespace varnos::testing {

// The keyword lines of the Ewald box: mutual dipoles to POLAR-EPS eps,
// particle-mesh Ewald with a cut-off of 4.5 Angstrom in the 9.3 Angstrom box.
inline std::vector<std::string> ewald_box_keys(const std::string& eps) {
  return {"openmp-threads 1", "mpole-14-scale 0.4", "mpole-15-scale 0.8", "polar-eps " + eps, "polarizeterm",
          "polarization mutual", "a-axis 9.3", "ewald", "ewald-cutoff 4.5", "pme-order 5"};
}

inline void set_up_water_box(int waters, const std::vector<std::string>& keys) {
  namespace fs = std::filesystem;
  std::ifstream in(fs::path(VARNOS_TEST_DATA) / "mpole_water_box.xyz");
  std::ofstream out("box.xyz");
  std::string line;
  std::getline(in, line);
  out << 3 * waters << "  the first waters of the box\n";
  for (int k = 0; k < 3 * waters && std::getline(in, line); ++k) out << line << '\n';
  out.close();
  fs::copy_file(fs::path(VARNOS_TEST_DATA) / "mpole_water_dimer.prm", "water.prm",
                fs::copy_options::overwrite_existing);
  reset_run_state();
  ffdefaults();
  term_switches = TermSwitches{};
  set_arguments({"box.xyz", "water.prm"});
  getxyz();
  set_key_lines(keys);
  mechanic();
}

// Back to the start-up state after a test.
inline void clear_water_box() {
  reset_run_state();
  ffdefaults();
  term_switches = TermSwitches{};
}

}  // namespace varnos::testing
