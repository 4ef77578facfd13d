// One pi-system update (the Pariser-Parr-Pople SCF of a piece, both passes,
// and the parameter alteration) for all-trans polyene chains of 20, 60 and
// 200 pi carbons on a synthetic force field of ours.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "anneal/subsystems.h"
#include "forcefield/mechanic.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "pisystem/pisystem.h"
#include "system/coordinates.h"

namespace {

using namespace varnos;

// Types 2 and 5 are the numbers polyene() writes for carbon and hydrogen. The three torsion lines
// cover each pairing of ends about a 2-2 bond, and the piatom line names type 2 alone, so
// hydrogens get no pi parameters.
const char* const polyene_parameters = R"(
forcefield              POLYENE-BENCH
vdwtype                 LENNARD-JONES
radiusrule              GEOMETRIC
radiustype              R-MIN
radiussize              RADIUS
epsilonrule             GEOMETRIC
atom          2    2    C     "Conjugated Carbon"          6    12.011    3
atom          5    5    H     "Conjugated Hydrogen"        1     1.008    1
vdw           2               1.9000     0.0900
vdw           5               1.4500     0.0250      0.920
bond          2    2          560.00     1.3400
bond          2    5          340.00     1.0900
angle         2    2    2      60.00     120.00
angle         2    2    5      36.00     120.00
angle         5    2    5      32.00     117.00
torsion       2    2    2    2      0.000 0.0 1   6.000 180.0 2   0.000 0.0 3
torsion       2    2    2    5      0.000 0.0 1   6.000 180.0 2   0.000 0.0 3
torsion       5    2    2    5      0.000 0.0 1   6.000 180.0 2   0.000 0.0 3
piatom        2               1.000     11.160     11.130
pibond        2    2          240.00     0.1700
)";

// Zig-zag chain of k carbons in the xy plane (bonds 1.40 Angstrom, angles
// 120 degrees), one hydrogen on each inner carbon and two on each end.
std::string polyene(int k) {
  // The bonds hold atom numbers counted from 1, as the coordinate file wants them, while the
  // vector of atoms is indexed from 0; hence the +1 and +2 below.
  struct Atom {
    int type;
    double x, y;
    std::vector<int> bonds;
  };
  std::vector<Atom> atoms;
  // Steps of 1.2124 along x and 0.70 across y give a bond of sqrt(1.4699 + 0.49) = 1.40.
  for (int i = 0; i < k; ++i) atoms.push_back({2, 1.2124 * i, i % 2 ? -0.35 : 0.35, {}});
  for (int i = 0; i + 1 < k; ++i) {
    atoms[i].bonds.push_back(i + 2);
    atoms[i + 1].bonds.push_back(i + 1);
  }
  // Hydrogens go behind the carbons, so the carbons keep the numbers 1 to k that the pisystem line
  // in BM_PiUpdate counts on. A chain of 20 gets 18 + 4 = 22 hydrogens, 42 atoms in all.
  for (int i = 0; i < k; ++i) {
    // Even carbons lie at +0.35 with their neighbours below, so their hydrogens point up; odd ones
    // are mirrored.
    const double s = i % 2 ? -1.0 : 1.0;
    std::vector<std::pair<double, double>> h = {{0.0, s * 1.09}};
    if (i == 0) h = {{-0.944, s * 0.545}, {0.0, s * 1.09}};
    if (i == k - 1) h = {{0.0, s * 1.09}, {0.944, s * 0.545}};
    for (auto [dx, dy] : h) {
      atoms.push_back({5, atoms[i].x + dx, atoms[i].y + dy, {i + 1}});
      // After the push the size is the new hydrogen's number counted from 1, which completes the
      // bond on the carbon's side.
      atoms[i].bonds.push_back(static_cast<int>(atoms.size()));
    }
  }
  std::ostringstream s;
  char line[200];
  std::snprintf(line, sizeof line, "%6d  polyene\n", static_cast<int>(atoms.size()));
  s << line;
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    std::snprintf(line, sizeof line, "%6d  %-3s%12.6f%12.6f%12.6f%6d", static_cast<int>(i + 1),
                  atoms[i].type == 2 ? "C" : "H", atoms[i].x, atoms[i].y, 0.0, atoms[i].type);
    s << line;
    for (int b : atoms[i].bonds) {
      std::snprintf(line, sizeof line, "%6d", b);
      s << line;
    }
    s << '\n';
  }
  return s.str();
}

// Takes the program's own text, which would otherwise mix with the benchmark report; it is not
// read here.
std::ostringstream discarded;

void BM_PiUpdate(benchmark::State& state) {
  namespace fs = std::filesystem;
  const int carbons = static_cast<int>(state.range(0));
  // mkdtemp() overwrites the X's in place, so the path must be a writable string. The working
  // directory then moves there, which lets the files below go by bare names.
  std::string dir = (fs::temp_directory_path() / "varnos_piscf_bench_XXXXXX").string();
  fs::current_path(::mkdtemp(dir.data()));
  // Each unnamed stream closes at the end of its statement, so the files are complete on disk
  // before startup() and getxyz() run.
  std::ofstream("chain.xyz") << polyene(carbons);
  std::ofstream("chain.prm") << polyene_parameters;
  std::ofstream("chain.key") << "pisystem -1 " << carbons << "\n";
  set_output_stream(&discarded);
  std::vector<std::string> args = {"gda", "chain.xyz", "chain.prm"};
  std::vector<char*> argv;
  // The pointers refer to the strings in args, which must stay unchanged while argv is in use.
  for (std::string& a : args) argv.push_back(a.data());
  startup(static_cast<int>(argv.size()), argv.data());
  getxyz();
  register_subsystems();
  mechanic();
  // Set after mechanic(), so that the set-up cannot replace it, and before the first timed update.
  pi_system.pi_scf_interval = 1;
  // Nothing is reset between iterations: each update starts from the shared state the last one
  // left.
  for (auto _ : state) piupdate();
  state.counters["pi_atoms"] = pi_system.pi_atom_count;
  set_output_stream(nullptr);
}

}  // namespace

BENCHMARK(BM_PiUpdate)->Arg(20)->Arg(60)->Arg(200)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
