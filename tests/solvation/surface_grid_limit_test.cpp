// A structure wider than the grids of the molecular surface and of the excluded
// volume: inside a recoverable scope (an annealing trial) the limit is a
// recoverable stop that carries the routine's message and writes nothing;
// the other capacity limits of the same routines stay fatal there.
#include <gtest/gtest.h>

#include <string>

#include "frame/fatal.h"
#include "frame/recoverable_stop.h"
#include "solvation/excluded_volume.h"
#include "solvation/molsurface/connolly.h"
#include "sphere_fixture.h"
#include "support/console_capture.h"

namespace varnos {
namespace {

using namespace varnos::testing;

// The message of the recoverable stop that call raises, empty when none.
template <class Call>
std::string recoverable_message(Call call) {
  try {
    call();
  } catch (const RecoverableStop& stop) {
    return stop.message;
  }
  return "";
}

TEST(SurfaceGridLimit, EndsOnlyTheWorkInsideARecoverableScope) {
  // 300 Angstrom apart: beyond the 40 cubes of the surface grid and the 15 of
  // the volume grid.
  Spheres wide({{0, 0, 0, 1.5}, {1, 0, 0, 1.5}, {300, 0, 0, 1.5}});
  double volume = 0.0, area = 0.0;
  Array2<double> dex;
  ConsoleCapture console;
  RecoverableScope scope;
  EXPECT_EQ(recoverable_message([&] { connolly(wide.positions(), volume, area, wide.radius, 0.0, 0.0); }),
            " CONNOLLY  --  Cube Coordinate Too Large");
  EXPECT_EQ(recoverable_message([&] { volume1(wide.positions(), wide.radius, 0.0, dex); }),
            " VOLUME1  --  Increase the Value of MAXCUBE");
  EXPECT_EQ(console.text(), "");

  // The same routines on a structure that fits, after the stops: unchanged.
  Spheres pair({{0, 0, 0, 1.5}, {1, 0, 0, 1.5}});
  connolly(pair.positions(), volume, area, pair.radius, 0.0, 0.0);
  EXPECT_GT(volume, 0.0);
  EXPECT_GT(area, 0.0);

  // A limit that is not the grid's stays the fatal stop inside the scope.
  std::vector<std::array<double, 4>> xyzr;
  for (int k = 0; k < 1002; ++k) xyzr.push_back({0.3 * (k % 11), 0.3 * ((k / 11) % 11), 0.3 * (k / 121), 1.0});
  Spheres crowded(xyzr);
  EXPECT_THROW(connolly(crowded.positions(), volume, area, crowded.radius, 10.0, 0.0), FatalStop);
  EXPECT_EQ(console.text(),
            "\n CONNOLLY  --  Too many Neighbors for Atom\n"
            "\n VARNOS is Unable to Continue; Terminating the Current Calculation\n\n");
}

}  // namespace
}  // namespace varnos
