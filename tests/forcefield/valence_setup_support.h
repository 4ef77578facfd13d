// Test support for the valence parameter assignment: a clean force-field
// state, a structure read from coordinate-file text with its term lists and
// rings, keyword-file lines, and parameter files of ours.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

#include "forcefield/mechanic.h"
#include "forcefield/param_tables.h"
#include "forcefield/parameter_file.h"
#include "forcefield/valence_params.h"
#include "frame/files.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "frame/sizes.h"
#include "support/shared_tables.h"
#include "system/active.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/coordinates.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos::testing {

// Every table the assignment routines read or write, in its start-up state.
inline void reset_valence_state() { reset_shared_tables(); }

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

// Coordinate-file text of a structure given by its atom types and its bonds;
// atoms are set 2 Angstrom apart on a line (only the connectivity matters).
inline std::string structure_xyz(const std::vector<int>& types, const std::vector<std::pair<int, int>>& bonds) {
  const int n = static_cast<int>(types.size());
  std::vector<std::vector<int>> attached(static_cast<std::size_t>(n + 1));
  for (const auto& [a, b] : bonds) {
    attached[static_cast<std::size_t>(a)].push_back(b);
    attached[static_cast<std::size_t>(b)].push_back(a);
  }
  std::string text = std::to_string(n) + "  test structure\n";
  for (int i = 1; i <= n; ++i) {
    text += std::to_string(i) + "  X" + std::to_string(i) + "  " + std::to_string(2.0 * i) + "  0.0  0.0  " +
            std::to_string(types[static_cast<std::size_t>(i - 1)]);
    for (int j : attached[static_cast<std::size_t>(i)]) text += "  " + std::to_string(j);
    text += "\n";
  }
  return text;
}

// Parameter-file atom types 1 to 9 as heavy atoms (atomic number 6) and 10
// as hydrogen, each type its own class.
inline std::string generic_atom_types() {
  std::string text;
  for (int t = 1; t <= 10; ++t)
    text += "atom  " + std::to_string(t) + "  " + std::to_string(t) + (t == 10 ? "  H  \"Hydrogen\"  1  1.008  1\n"
                                                                              : "  C  \"Heavy\"  6  12.0  4\n");
  return text;
}

// Structure, parameter file and keyword file of a test, then the atom types;
// what atom typing prints is cleared from the console.
template <class Console>
void set_up_force_field(Console& console, const std::string& xyz, const std::string& prm,
                        const std::vector<std::string>& keywords) {
  reset_valence_state();
  load_structure(xyz);
  set_keywords(keywords);
  load_parameters_text(prm);
  katom();
  console.clear();
}

}  // namespace varnos::testing
