// Reading a 30,000-line coordinate file a line at a time, as the readers of
// all three input files do, with the line ends that editors write: LF (Unix),
// CR LF (Windows), and a lone CR (classic Mac OS).  Each iteration reads the
// whole file from memory, so that the work is fixed and the time is the line
// reader's alone.  Argument: the line end (0 LF, 1 CR LF, 2 CR).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "frame/text_input.h"

namespace {

using namespace varnos;

constexpr int kAtoms = 29999;
const char* const kLineEnds[] = {"\n", "\r\n", "\r"};
const char* const kLineEndNames[] = {"LF", "CR LF", "CR"};

// A water box's coordinate file: the count line and one line per atom.
std::string coordinate_file(const char* end) {
  std::string text = std::to_string(kAtoms) + "  water box" + end;
  char line[128];
  for (int i = 1; i <= kAtoms; ++i) {
    const bool oxygen = i % 3 == 1;
    const int first = i - (i - 1) % 3;
    if (oxygen) {
      std::snprintf(line, sizeof line, "%6d  O   %12.6f%12.6f%12.6f     1%6d%6d%s", i, 0.013 * i, -0.021 * i,
                    0.007 * i, i + 1, i + 2, end);
    } else {
      std::snprintf(line, sizeof line, "%6d  H   %12.6f%12.6f%12.6f     2%6d%s", i, 0.013 * i + 0.9, -0.021 * i,
                    0.007 * i, first, end);
    }
    text += line;
  }
  return text;
}

void BM_ReadCoordinateLines(benchmark::State& state) {
  const std::string text = coordinate_file(kLineEnds[state.range(0)]);
  const TextFile file{"READXYZ", "Coordinate File", "water.xyz"};
  std::size_t characters = 0;
  for (auto _ : state) {
    std::istringstream in(text);
    std::string line;
    int count = 0;
    while (read_text_line(in, line, file, count + 1)) {
      ++count;
      characters += line.size();
    }
    if (count != kAtoms + 1) state.SkipWithError("the file read in a wrong number of lines");
    benchmark::DoNotOptimize(characters);
  }
  state.SetLabel(kLineEndNames[state.range(0)]);
  state.SetItemsProcessed(state.iterations() * (kAtoms + 1));
}
BENCHMARK(BM_ReadCoordinateLines)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
