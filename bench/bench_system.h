// What the stand-alone comparison programs and the benchmarks share: the
// keyword lines and the cell, an unbonded system of n atoms, the median times
// of repeated evaluations printed as the comparison scripts read them, and
// the main of a comparison program.
#pragma once

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "anneal/subsystems.h"
#include "frame/run_control.h"
#include "system/active.h"
#include "system/atoms.h"
#include "system/cell.h"
#include "system/groups.h"
#include "system/molecules.h"
#include "system/topology.h"

namespace varnos::bench {

// v with 17 significant digits, as a keyword's value.
inline std::string full_digits(double v) {
  std::ostringstream s;
  s.precision(17);
  s << v;
  return s.str();
}

// The keyword lines of the run, then its unit cell from them.
inline void keyword_cell(const std::vector<std::string>& keys) {
  key_file.key_lines.assign(static_cast<long>(keys.size()), "");
  for (std::size_t k = 0; k < keys.size(); ++k) key_file.key_lines(static_cast<long>(k) + 1) = keys[k];
  key_file.key_line_count = static_cast<int>(keys.size());
  unitcell();
  cellsetup();
}

// n atoms, every one active, without bonds, each in the given molecule (the
// caller numbers them itself where there are several), without groups.
inline void unbonded_atoms(int n, int molecule) {
  atom_table.atom_count = n;
  atom_table.resize(n);
  connectivity.resize(n);
  active_atoms.atom_active.allocate(0, n);
  active_atoms.atom_active.fill(true);
  active_atoms.atom_active(0) = false;
  active_atoms.active_count = n;
  molecules.atom_molecule.assign(n, molecule);
  atom_groups.use_groups = false;
}

inline double seconds(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return t.tv_sec + 1e-9 * t.tv_nsec;
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs evaluate() (which returns the energy) once untimed and then the given
// number of times, and prints the energy and the median process CPU and wall
// times of one evaluation.
template <class Evaluate>
void time_evaluations(int evaluations, Evaluate&& evaluate) {
  double energy = 0.0;
  std::vector<double> cpu, wall;
  for (int e = 0; e <= evaluations; ++e) {
    const double c0 = seconds(CLOCK_PROCESS_CPUTIME_ID), w0 = seconds(CLOCK_MONOTONIC);
    energy = evaluate();
    if (e > 0) {
      cpu.push_back(seconds(CLOCK_PROCESS_CPUTIME_ID) - c0);
      wall.push_back(seconds(CLOCK_MONOTONIC) - w0);
    }
  }
  std::printf("energy %.17g\ncpu %.6e\nwall %.6e\n", energy, median(cpu), median(wall));
}

// Writes component(a, i) for the axes a = 1..3 of every atom i, a line per
// atom, to the named file.  Returns false when the file cannot be written.
template <class Component>
bool write_gradient(const char* path, Component&& component) {
  FILE* f = std::fopen(path, "w");
  if (f == nullptr) return false;
  for (int i = 1; i <= atom_table.atom_count; ++i)
    std::fprintf(f, "%.17g %.17g %.17g\n", component(1, i), component(2, i), component(3, i));
  return std::fclose(f) == 0;
}

// The main of a comparison program called as
//   NAME SYSTEM THREADS EVALUATIONS [GRADIENT-FILE]:
// the program's OpenMP environment, then read(path, threads) sets up the system file's system (false: unreadable),
// evaluate() returns the energy of one evaluation, which is timed
// (time_evaluations), and component(a, i) is the gradient written to the
// file when one is named.  Returns the exit status.
template <class Read, class Evaluate, class Component>
int comparison_main(int argc, char** argv, const char* name, Read&& read, Evaluate&& evaluate,
                    Component&& component) {
  prepare_openmp_environment(argv);
  register_subsystems();
  if (argc < 4 || !read(argv[1], std::max(1, std::atoi(argv[2])))) {
    std::fprintf(stderr, "usage: %s SYSTEM THREADS EVALUATIONS [GRADIENT-FILE]\n", name);
    return 1;
  }
  time_evaluations(std::max(1, std::atoi(argv[3])), evaluate);
  if (argc > 4 && !write_gradient(argv[4], component)) return 1;
  return 0;
}

}  // namespace varnos::bench
