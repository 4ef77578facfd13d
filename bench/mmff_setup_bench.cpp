// Force-field set-up (topology, rings, parameter file and every assignment
// routine) under MMFF94 for copies of our small MMFF94 probe molecule, up to
// the 100,000-atom capacity.  Argument: copies of the 15-atom molecule.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cmath>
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
#include "system/atoms.h"
#include "system/coordinates.h"

namespace {

using namespace varnos;

std::ostringstream discarded;

// Copies of the probe molecule on a cubic grid 12 Angstrom apart, renumbered.
std::string copies_of_probe(int copies) {
  std::ifstream in(VARNOS_TEST_DATA "/mmff_probe.xyz");
  std::string header;
  std::getline(in, header);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) lines.push_back(l);
  const int n = static_cast<int>(lines.size());
  std::ostringstream s;
  s << copies * n << "  copies of the MMFF94 probe molecule\n";
  const int side = 1 + static_cast<int>(std::cbrt(static_cast<double>(copies)));
  char buffer[200];
  for (int c = 0; c < copies; ++c) {
    const double dx = 12.0 * (c % side), dy = 12.0 * ((c / side) % side), dz = 12.0 * (c / (side * side));
    for (const std::string& l : lines) {
      std::istringstream f(l);
      int number = 0, type = 0;
      std::string name;
      double x = 0, y = 0, z = 0;
      f >> number >> name >> x >> y >> z >> type;
      std::snprintf(buffer, sizeof buffer, "%6d  %-3s%12.6f%12.6f%12.6f%6d", number + c * n, name.c_str(), x + dx,
                    y + dy, z + dz, type);
      s << buffer;
      for (int b; f >> b;) s << " " << b + c * n;
      s << '\n';
    }
  }
  return s.str();
}

void BM_MmffSetUp(benchmark::State& state) {
  namespace fs = std::filesystem;
  const int copies = static_cast<int>(state.range(0));
  std::string dir = (fs::temp_directory_path() / "varnos_mmff_bench_XXXXXX").string();
  fs::current_path(::mkdtemp(dir.data()));
  std::ofstream("probe.xyz") << copies_of_probe(copies);
  fs::copy_file(VARNOS_TEST_DATA "/mmff_probe.prm", "probe.prm");
  // The C4-C5 single bond of the first copies is a pi-bond pair (the table holds 500).
  std::ofstream key("probe.key");
  key << "chargeterm none\n";
  for (int c = 0; c < copies && c < 500; ++c) key << "mmff-pibond " << 4 + 15 * c << " " << 5 + 15 * c << "\n";
  key.close();
  set_output_stream(&discarded);
  std::vector<std::string> args = {"gda", "probe.xyz", "probe.prm"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  for (auto _ : state) {
    startup(static_cast<int>(argv.size()), argv.data());
    getxyz();
    register_subsystems();
    mechanic();
    discarded.str("");
  }
  state.counters["atoms"] = atom_table.atom_count;
  set_output_stream(nullptr);
}

}  // namespace

BENCHMARK(BM_MmffSetUp)->Arg(667)->Arg(6666)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
