// The induced-dipole solver: two mutually polarising point polarisabilities
// in closed form, the conjugate-gradient solve against a dense solve of the
// same operator, the stop on non-convergence of every solver and the debug
// tables.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "forcefield/solvation_tables.h"
#include "frame/fatal.h"
#include "frame/recoverable_stop.h"
#include "polar_system.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"
#include "system/coordinates.h"
#include "system/nonbonded_sites.h"
#include "system/topology.h"

namespace varnos {
namespace {

using testing::PolarSite;

// +1 and -1 at 3 Angstrom on x, polarisabilities 1 and 2, undamped.
void ion_pair() {
  PolarSite a{{0.0, 0.0, 0.0}, 1.0};
  a.alpha = 1.0;
  PolarSite b{{3.0, 0.0, 0.0}, -1.0};
  b.alpha = 2.0;
  testing::build_polar_system({a, b});
  polar_solver_settings.polar_eps = 1.0e-10;
}

TEST(Induce, IonPairDipolesInClosedForm) {
  // Each ion feels 1/9 along x from the other.  Mutual: u1 = a1 (1/9 + 2 u2 / 27),
  // u2 = a2 (1/9 + 2 u1 / 27), so u1 = 93/721 and u2 = 2/9 + (4/27) 93/721.
  const double u1 = 93.0 / 721.0, u2 = 2.0 / 9.0 + 4.0 / 27.0 * u1;
  struct Case {
    const char* name;
    const char* type;
    bool bonded, same_group;
    double d1, d2, p1, p2;  // x components of both sets at both sites
  };
  const Case cases[] = {
      {"mutual", "MUTUAL", false, false, u1, u2, u1, u2},
      {"direct", "DIRECT", false, false, 1.0 / 9.0, 2.0 / 9.0, 1.0 / 9.0, 2.0 / 9.0},
      {"bonded: p loses the field", "DIRECT", true, false, 1.0 / 9.0, 2.0 / 9.0, 0.0, 0.0},
      {"one group: d is 0", "DIRECT", false, true, 0.0, 0.0, 1.0 / 9.0, 2.0 / 9.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ion_pair();
    polar_solver_settings.polarization_type = c.type;
    if (c.bonded) testing::bond_atoms({{1, 2}});
    if (c.same_group) testing::set_polar_groups({{1, 2}});
    testing::ConsoleCapture console;
    induce();
    const InducedDipoles& u = induced_dipoles;
    EXPECT_NEAR(u.induced_d(1, 1), c.d1, 1e-10);
    EXPECT_NEAR(u.induced_d(1, 2), c.d2, 1e-10);
    EXPECT_NEAR(u.induced_p(1, 1), c.p1, 1e-10);
    EXPECT_NEAR(u.induced_p(1, 2), c.p2, 1e-10);
    for (int s = 1; s <= 2; ++s)
      for (int j = 2; j <= 3; ++j) EXPECT_EQ(u.induced_d(j, s), 0.0);
    EXPECT_EQ(console.text(), "");
  }
  EXPECT_NEAR(u1, 0.1289875173, 1e-10);
  EXPECT_NEAR(u2, 0.2413314840, 1e-10);
}

TEST(Induce, PolarisationOffLeavesZeroDipoles) {
  ion_pair();
  induced_dipoles.induced_d.fill(3.0);
  term_switches.polarizeterm = false;
  induce();
  for (int s = 1; s <= 2; ++s)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(induced_dipoles.induced_d(j, s), 0.0);
}

// A damped cluster of eight sites in three polarisation groups, bonded.
void damped_cluster() {
  const double xyz[8][3] = {{0.0, 0.0, 0.0},  {1.1, 0.2, -0.1}, {-0.3, 1.2, 0.4}, {2.6, 0.5, 0.8},
                            {3.1, 1.6, 0.2},  {0.4, 2.9, -0.6}, {1.5, 2.4, 1.7}, {2.2, -1.3, 1.1}};
  std::vector<PolarSite> sites;
  for (int i = 0; i < 8; ++i) {
    PolarSite s{{xyz[i][0], xyz[i][1], xyz[i][2]}, 0.3 * std::cos(1.7 * i)};
    s.dipole = {0.1 * std::sin(i), -0.05 * i + 0.1, 0.07 * std::cos(2.0 * i)};
    s.quad = {0.05, 0.01 * i, -0.02, -0.03, 0.015, -0.02};
    s.alpha = 0.6 + 0.15 * i;
    s.damp = i == 5 ? 0.0 : 0.39;
    sites.push_back(s);
  }
  testing::build_polar_system(sites);
  testing::bond_atoms({{1, 2}, {1, 3}, {4, 5}, {6, 7}});
  testing::set_polar_groups({{1, 2, 3}, {4, 5}, {6, 7}, {8}}, {{0, 1}, {1, 2}});
  polar_scales.mutual_11_scale = 0.5;
  polar_scales.mutual_12_scale = 0.8;
  testing::complete_lists();
}

TEST(Induce, ConjugateGradientsMatchTheDenseSolve) {
  damped_cluster();
  const int n = mpole_sites.mpole_count, size = 3 * n;
  // The operator A = 1/alpha - T, column by column from the mutual field of
  // unit dipoles; the right-hand sides are the direct fields.
  std::vector<std::vector<double>> a(size, std::vector<double>(size));
  Array2<double> fd, fp;
  for (int col = 0; col < size; ++col) {
    induced_dipoles.induced_d.fill(0.0);
    induced_dipoles.induced_p.fill(0.0);
    induced_dipoles.induced_d.data()[col] = 1.0;
    mutfieldpair(fd, fp);
    for (int row = 0; row < size; ++row)
      a[row][col] = (row == col ? 1.0 / polar_sites.polar_alpha(row / 3 + 1) : 0.0) - fd.data()[row];
  }
  for (int r = 0; r < size; ++r)
    for (int c = 0; c < size; ++c) EXPECT_NEAR(a[r][c], a[c][r], 1e-13);
  dirfieldpair(fd, fp);
  const std::vector<double> want_d = testing::dense_solve(a, std::vector<double>(fd.data(), fd.data() + size));
  const std::vector<double> want_p = testing::dense_solve(a, std::vector<double>(fp.data(), fp.data() + size));

  struct Case {
    const char* name;
    bool list;
    int threads;
  };
  const Case cases[] = {{"all pairs, serial blocks", false, 1},
                        {"list, list blocks", true, 1},
                        {"list, list blocks, 4 threads", true, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    damped_cluster();
    cutoff_settings.use_mpole_list = c.list;
    openmp_settings.thread_count = c.threads;
    polar_solver_settings.polar_eps = 1.0e-10;
    induce();
    for (int q = 0; q < size; ++q) {
      EXPECT_NEAR(DEBYE * induced_dipoles.induced_d.data()[q], DEBYE * want_d[q], 1e-7);
      EXPECT_NEAR(DEBYE * induced_dipoles.induced_p.data()[q], DEBYE * want_p[q], 1e-7);
    }
  }
}

// A solve that meets POLAR-EPS on the last pass POLAR-ITER allows has
// converged: with the limit set to the passes the cluster needs, the run
// goes on with the same dipoles; one pass fewer stops it.
TEST(Induce, ConvergenceOnTheLastAllowedPassIsAccepted) {
  damped_cluster();
  polar_solver_settings.polar_eps = 1.0e-8;
  output_control.debug = true;
  testing::ConsoleCapture console;
  induce();
  output_control.debug = false;
  const std::string text = console.text();
  const std::size_t at = text.find("Iterations");
  ASSERT_NE(at, std::string::npos) << text;
  const int passes = std::stoi(text.substr(at + 10, 5));
  ASSERT_GT(passes, 2);
  const Array2<double> dipoles = induced_dipoles.induced_d;
  damped_cluster();
  polar_solver_settings.polar_eps = 1.0e-8;
  polar_solver_settings.polar_iter = passes;
  induce();
  for (long q = 0; q < 3L * mpole_sites.mpole_count; ++q)
    EXPECT_EQ(induced_dipoles.induced_d.data()[q], dipoles.data()[q]);
  testing::TempDir dir;
  file_names.base_name = "cluster.xyz";
  file_names.base_name_length = 7;
  save_options.coordinate_type = "CARTESIAN";
  damped_cluster();
  polar_solver_settings.polar_eps = 1.0e-8;
  polar_solver_settings.polar_iter = passes - 1;
  EXPECT_THROW(induce(), FatalStop);
}

TEST(Induce, IterationLimitStopsTheRunWithItsMessageAndADump) {
  // Every solver, vacuum, generalized Kirkwood and Poisson-Boltzmann (null
  // solver), takes the same failure path; each dump is a new version.
  testing::TempDir dir;
  const SolvationSettings saved = solvation_settings;
  struct Case {
    const char* model;
    const char* want;
  };
  for (const Case& c : {Case{"", "pair.err"}, Case{"GK", "pair.err_2"}, Case{"PB", "pair.err_3"}}) {
    SCOPED_TRACE(c.model);
    ion_pair();
    born_radii.born_radius.assign(2, 1.6);
    solvation_atoms.resize(2);
    solvation_atoms.gk_mixing = 2.455;
    solvation_settings.solvation_type = c.model;
    term_switches.solvateterm = c.model[0] != '\0';
    file_names.base_name = "pair.xyz";
    file_names.base_name_length = 4;
    save_options.coordinate_type = "CARTESIAN";
    polar_solver_settings.polar_iter = 1;
    testing::ConsoleCapture console;
    EXPECT_THROW(induce(), FatalStop);
    EXPECT_NE(console.text().find("\n INDUCE  --  Induced Dipoles not Converged in 1 Iteration (POLAR-ITER); the Run "
                                  "Stops\n"
                                  "\n VARNOS is Unable to Continue; Terminating the Current Calculation\n"),
              std::string::npos);
    EXPECT_TRUE(file_exists(c.want));
  }
  solvation_settings = saved;
  term_switches.solvateterm = false;
}

TEST(Induce, IterationLimitInsideAnAnnealingStepEndsOnlyTheAttempt) {
  // The recoverable stop carries the message without the run's end; nothing
  // is written and no dump is made.
  testing::TempDir dir;
  ion_pair();
  file_names.base_name = "pair.xyz";
  file_names.base_name_length = 4;
  save_options.coordinate_type = "CARTESIAN";
  polar_solver_settings.polar_iter = 1;
  testing::ConsoleCapture console;
  {
    RecoverableScope scope;
    try {
      induce();
      ADD_FAILURE() << "no stop";
    } catch (const RecoverableStop& stop) {
      EXPECT_EQ(stop.message, " INDUCE  --  Induced Dipoles not Converged in 1 Iteration (POLAR-ITER)");
    }
  }
  EXPECT_EQ(console.text(), "");
  EXPECT_FALSE(file_exists("pair.err"));
}

TEST(Induce, SetThatIsNotANumberRunsToTheLimitAndStops) {
  // A bonded factor that is not a number spoils the p set alone; the d set
  // converges, but the worst set decides, so no solver may end as converged.
  testing::TempDir dir;
  const SolvationSettings saved = solvation_settings;
  for (const char* model : {"", "GK"}) {
    SCOPED_TRACE(model);
    ion_pair();
    testing::bond_atoms({{1, 2}});
    polar_scales.polar_12_scale = std::nan("");
    born_radii.born_radius.assign(2, 1.6);
    solvation_atoms.resize(2);
    solvation_atoms.gk_mixing = 2.455;
    solvation_settings.solvation_type = model;
    term_switches.solvateterm = model[0] != '\0';
    file_names.base_name = "pair.xyz";
    file_names.base_name_length = 4;
    save_options.coordinate_type = "CARTESIAN";
    polar_solver_settings.polar_iter = 4;
    output_control.debug = true;
    testing::ConsoleCapture console;
    EXPECT_THROW(induce(), FatalStop);
    output_control.debug = false;
    EXPECT_NE(console.text().find("\n Induced Dipoles :      Iterations    4      RMS Change            NaN\n"),
              std::string::npos)
        << console.text();
  }
  solvation_settings = saved;
  term_switches.solvateterm = false;
}

TEST(Induce, DebugTablesInTheLayoutsOfDigits) {
  // Atom 2 carries no site, so site 2 is atom 3; site 3 (atom 4) has no
  // polarizability and is not listed.
  std::vector<PolarSite> atoms(4);
  atoms[0] = PolarSite{{0.0, 0.0, 0.0}, 1.0};
  atoms[0].alpha = 1.0;
  atoms[1] = PolarSite{{1.0, 1.0, 1.0}};
  atoms[1].site = false;
  atoms[2] = PolarSite{{3.0, 0.0, 0.0}, -1.0};
  atoms[2].alpha = 2.0;
  atoms[3] = PolarSite{{0.0, 9.0, 0.0}};
  struct Case {
    int digits;
    const char* header;
    const char* row;
  };
  const Case cases[] = {
      {4, "    Atom              X           Y           Z         Total\n", "       1" "     " "      0.6196     -0.0000      0.0000      0.6196\n"},
      {6, "    Atom              X             Y             Z            Total\n",
       "       1" "    " "      0.619554     -0.000000      0.000000      0.619554\n"},
      {8, "    Atom              X               Y               Z               Total\n",
       "       1" "   " "      0.61955413     -0.00000000      0.00000000      0.61955413\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    testing::build_polar_system(atoms);
    polar_solver_settings.polar_eps = 1.0e-10;
    output_control.debug = true;
    output_control.output_digits = c.digits;
    testing::ConsoleCapture console;
    induce();
    output_control.debug = false;
    const std::string text = console.text();
    EXPECT_EQ(text.substr(0, 90),
              "\n Determination of Induced Dipole Moments :\n\n    Iter        RMS Change (Debyes)\n\n       1");
    const std::string table = "\n Induced Dipole Moments (Debyes) :\n\n" + std::string(c.header) + "\n" + c.row;
    const std::size_t at = text.find(table);
    ASSERT_NE(at, std::string::npos) << text;
    const std::string rest = text.substr(at + table.size());
    EXPECT_EQ(rest.substr(0, 8), "       3");  // the atom of site 2
    EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 1);
    EXPECT_NE(text.find("\n Induced Dipoles :      Iterations"), std::string::npos);
  }
}

}  // namespace
}  // namespace varnos
