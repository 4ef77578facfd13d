// Test support for the valence parameter assignment: a clean force-field
// state, a structure read from coordinate-file text with its term lists and
// rings, keyword-file lines, and parameter files of ours.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "forcefield/atom_properties.h"
#include "forcefield/param_tables.h"
#include "forcefield/parameter_file.h"
#include "forcefield/term_switches.h"
#include "forcefield/valence_params.h"
#include "frame/files.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "frame/sizes.h"
#include "system/active.h"
#include "system/atoms.h"
#include "system/coordinates.h"
#include "system/topology.h"

namespace varnos::testing {

// Every table the assignment routines read or write, in its start-up state.
inline void reset_valence_state() {
  reset_run_state();
  reset_parameter_tables();
  reset_valence_params();
  term_switches = TermSwitches{};
  forcefield_name = ForcefieldName{};
  atom_properties = AtomProperties{};
  connectivity = Connectivity{};
  bond_list = BondList{};
  angle_list = AngleList{};
  torsion_list = TorsionList{};
  bitorsion_list = BitorsionList{};
  ring_list = RingList{};
  active_atoms = ActiveAtoms{};
}

// Reads a structure from coordinate-file text and builds its connectivity,
// active atoms, term lists and rings, as the set-up driver does.
inline void load_structure(const std::string& xyz_text) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("varnos_valence_" + std::to_string(::getpid()) + ".xyz");
  {
    std::ofstream f(path);
    f << xyz_text;
  }
  const int unit = freeunit();
  open_unit(unit, path.string(), FileMode::Read);
  readxyz(unit);
  close_unit(unit);
  std::filesystem::remove(path);
  attach();
  activeatoms();
  bonds();
  angles();
  torsions();
  bitors();
  rings();
}

// The keyword file of the run, each line blank-padded to 120 characters.
inline void set_keywords(const std::vector<std::string>& lines) {
  key_file.key_line_count = static_cast<int>(lines.size());
  key_file.key_lines.assign(static_cast<long>(lines.size()), std::string());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string s = lines[i];
    s.resize(LINE_LENGTH, ' ');
    key_file.key_lines(static_cast<long>(i + 1)) = s;
  }
}

// Stores parameter-file lines (the text of a file) and reads them as the
// parameter file of the run.
inline void load_parameters_text(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  parameter_file.parameter_line_count = static_cast<int>(lines.size());
  parameter_file.parameter_lines.assign(static_cast<long>(lines.size()), std::string());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string s = lines[i];
    s.resize(LINE_LENGTH, ' ');
    parameter_file.parameter_lines(static_cast<long>(i + 1)) = s;
  }
  readprm();
}

inline std::string read_fixture(const std::string& name) {
  std::ifstream f(std::string(VARNOS_TEST_DATA) + "/" + name);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The fixture text without the lines that contain the given text.
inline std::string without_lines(const std::string& text, const std::string& containing) {
  std::istringstream in(text);
  std::string out;
  for (std::string line; std::getline(in, line);)
    if (line.find(containing) == std::string::npos) out += line + "\n";
  return out;
}

}  // namespace varnos::testing
