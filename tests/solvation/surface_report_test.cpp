// The molecular-surface breakdown of a cluster of ours: four spheres on a
// regular tetrahedron rolled over by a water probe.  The report's faces add up
// to the area and volume returned, and the four atoms show one convex area.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "frame/run_control.h"
#include "solvation/molsurface/connolly.h"
#include "sphere_fixture.h"
#include "support/console_capture.h"

namespace varnos {
namespace {

using namespace varnos::testing;

// The numbers that follow "Area :" and "Volume :" on a report line.
double value_after(const std::string& line, const std::string& label) {
  const auto at = line.find(label);
  return at == std::string::npos ? 0.0 : std::stod(line.substr(at + label.size()));
}

TEST(ConnollyReport, TetrahedronCluster) {
  const double a = 3.4, h = a / std::sqrt(2.0);  // edge a: corners of a cube of side h
  Spheres s({{0, 0, 0, 1.7}, {h, h, 0, 1.7}, {h, 0, h, 1.7}, {0, h, h, 1.7}});
  double volume = 0.0, area = 0.0;
  const bool saved = output_control.debug;
  output_control.debug = true;
  ConsoleCapture console;
  connolly(s.positions(), volume, area, s.radius, 1.4, 0.0);
  output_control.debug = saved;
  const std::string text = console.text();
  std::istringstream in(text);
  std::string line;
  double face_area = 0.0, face_volume = 0.0, convex_area = 0.0;
  int kinds = 0;
  while (std::getline(in, line)) {
    if (line.rfind(" Convex Faces :", 0) == 0 || line.rfind(" Saddle Faces :", 0) == 0 ||
        line.rfind(" Concave Faces :", 0) == 0) {
      ++kinds;
      const int count = std::stoi(line.substr(line.find(':') + 1));
      EXPECT_GT(count, 0) << line;
      face_area += value_after(line, "Area :");
      face_volume += value_after(line, "Volume :");
      if (line.rfind(" Convex", 0) == 0) convex_area = value_after(line, "Area :");
    } else if (line.rfind(" Buried Polyhedra :", 0) == 0) {
      face_volume += value_after(line, "Volume :");
    }
  }
  EXPECT_EQ(kinds, 3) << text;
  EXPECT_EQ(text.find("Correction"), std::string::npos) << text;
  const std::string first = text.substr(text.find("Atoms :\n\n") + 9);
  const std::string row = first.substr(0, first.find('\n'));
  ASSERT_EQ(row.size(), 1u + 4u * 15u) << row;  // the four atoms share one line
  double sum = 0.0;
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(std::stoi(row.substr(1 + 15 * k, 7)), k + 1);
    const double v = std::stod(row.substr(8 + 15 * k, 8));
    EXPECT_NEAR(v, std::stod(row.substr(8, 8)), 1e-9);  // the four atoms are alike
    sum += v;
  }
  EXPECT_NEAR(sum, convex_area, 3e-3);
  EXPECT_NEAR(face_area, area, 3e-3);
  EXPECT_NEAR(face_volume, volume, 4e-3);
}

}  // namespace
}  // namespace varnos
