// The Ewald set-up: coefficient, grid sizes, keywords, chunks, checks and the
// parameter table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ewald/ewald_setup.h"
#include "ewald/pme_test_support.h"
#include "frame/fatal.h"
#include "frame/run_control.h"
#include "support/console_capture.h"
#include "system/atoms.h"
#include "system/cutoffs.h"
#include "system/system_fixture.h"
#include "system/term_switches.h"

namespace varnos {
namespace {

// A clean run with one atom at the origin, the keyword lines given, Ewald
// cut-off 7 and the multipole terms off; a cubic periodic cell of the given
// edge, or none when edge is 0.
void prepare(double edge, const std::vector<std::string>& keys, int threads = 1) {
  // The set-up works on global tables, so the reset has to come before everything that this
  // function fills in. Whatever a test changes for itself, such as a cut-off or a switch, it must
  // set after prepare() returns.
  testing::reset_system_tables();
  testing::build_structure(1, {});
  openmp_settings.thread_count = threads;
  key_file.key_line_count = static_cast<int>(keys.size());
  key_file.key_lines.allocate(1, static_cast<long>(keys.size()));
  for (std::size_t i = 0; i < keys.size(); ++i) key_file.key_lines(static_cast<long>(i) + 1) = keys[i];
  cutoff_settings = CutoffSettings{};
  cutoff_settings.ewald_cutoff = 7.0;
  term_switches = TermSwitches{};
  // With both terms off a B-spline order of 3 is accepted. Tests that want the higher minimum of 5
  // turn mpoleterm on afterwards.
  term_switches.mpoleterm = term_switches.polarizeterm = false;
  // Most tests compare the whole console text, often with an empty one, so the parameter table
  // must not be printed.
  output_control.verbose = false;
  ewald_settings = EwaldSettings{};
  pme_state = PmeState{};
  if (edge > 0) testing::make_cell(edge, edge, edge);
}

std::vector<int> grid_sizes() {
  // A vector lets one EXPECT_EQ compare all three axes and print them together on a mismatch.
  return {pme_state.pme_grid_size(1), pme_state.pme_grid_size(2), pme_state.pme_grid_size(3)};
}

// The product of cut-off and coefficient is not constant: 7 * 0.54459 is about 3.812 and 9 *
// 0.42001 about 3.780. One value therefore cannot be scaled from the other, and both are pinned.
TEST(Kewald, CoefficientFromTheCutoff) {
  const struct {
    double cutoff, alpha;
  } cases[] = {{7.0, 0.5445905163}, {9.0, 0.4200086492}};
  for (const auto& c : cases) EXPECT_NEAR(ewald_coefficient(c.cutoff), c.alpha, 1e-10) << c.cutoff;
}

TEST(Kewald, AllowedGridSizes) {
  // The sizes are the even numbers whose only prime factors are 2, 3 and 5. Thus 14 = 2 * 7, 22 =
  // 2 * 11 and the odd 25 are absent. The next such number after 250 is 256, so the list also pins
  // MAXFFT between 250 and 255.
  const std::vector<int> expected = {2,  4,  6,   8,   10,  12,  16,  18,  20,  24,  30,  32,  36,
                                     40, 48, 50,  54,  60,  64,  72,  80,  90,  96,  100, 108, 120,
                                     128, 144, 150, 160, 162, 180, 192, 200, 216, 240, 250};
  EXPECT_EQ(pme_allowed_sizes(MAXFFT), expected);
  // The limit itself counts: 576 = 2 * 288 has only the factors 2 and 3 and is the 54th size.
  EXPECT_EQ(pme_allowed_sizes(576).size(), 54u);
  const struct {
    double edge;
    int target, size;
  } cases[] = {{20, 24, 24}, {18, 22, 24}, {208, 250, 250}, {209, 251, 250}, {1e300, 1000000001, 250}};
  // The target is edge times density, rounded up: 18 * 1.2 = 21.6 gives 22, while 20 * 1.2 stays
  // at 24 and is not pushed to 25. The size is then the next allowed one, 24 for 22, or the
  // largest, 250, when the target is beyond it. An edge of 1e300 yields a bounded target that
  // still fits an int.
  for (const auto& c : cases) {
    EXPECT_EQ(pme_grid_target(c.edge, 1.2), c.target) << c.edge;
    EXPECT_EQ(pme_size_for_target(c.target), c.size) << c.edge;
  }
}

TEST(Kewald, GridSizesFromTheCellAndPmeGrid) {
  // A missing second or third value takes the first, so "30 40" gives 30, 40, 30. Values are
  // rounded up to an allowed size, 25 to 30, and the later of two lines wins. A faulty line is
  // dropped as a whole: "30 -5" does not keep its 30 but leaves the 24 of the cell.
  const struct {
    double edge;
    std::vector<std::string> keys;
    std::vector<int> sizes;
    const char* message = "";  // a refused grid keeps the grid of the cell
  } cases[] = {
      {20, {}, {24, 24, 24}},
      {18, {}, {24, 24, 24}},
      {20, {"PME-GRID 32"}, {32, 32, 32}},
      {20, {"pme-grid 30 40"}, {30, 40, 30}},
      {20, {"PME-GRID"}, {24, 24, 24}, "\n KEWALD  --  PME-GRID Lacks a Required Value at Keyword Line 1\n"},
      {20, {"PME-GRID 0"}, {24, 24, 24},
       "\n KEWALD  --  PME-GRID 0 out of Range at Keyword Line 1; Only Values from 1 through 2147483647 are "
       "Allowed\n"},
      {20, {"PME-GRID 30 -5"}, {24, 24, 24},
       "\n KEWALD  --  PME-GRID -5 out of Range at Keyword Line 1; Only Values from 1 through 2147483647 are "
       "Allowed\n"},
      {20, {"PME-GRID abc"}, {24, 24, 24}, "\n KEWALD  --  PME-GRID abc is not an Integer at Keyword Line 1\n"},
      {20, {"PME-GRID inf"}, {24, 24, 24}, "\n KEWALD  --  PME-GRID inf is not an Integer at Keyword Line 1\n"},
      {20, {"PME-ORDER x"}, {24, 24, 24}, "\n KEWALD  --  PME-ORDER x is not an Integer at Keyword Line 1\n"},
      {20, {"PME-GRID 32 32 32 32"}, {24, 24, 24},
       "\n KEWALD  --  PME-GRID 32 is an Extra Value at Keyword Line 1\n"},
      {20, {"PME-GRID 25, 25, 25"}, {30, 30, 30}},
      {20, {"PME-GRID 32", "PME-GRID 16"}, {16, 16, 16}},
  };
  for (const auto& c : cases) {
    prepare(c.edge, c.keys);
    testing::ConsoleCapture console;
    kewald();
    EXPECT_EQ(grid_sizes(), c.sizes) << c.edge << " " << (c.keys.empty() ? "" : c.keys.back());
    EXPECT_EQ(console.text(), c.message);
    // The flag must be set exactly when a message is expected, so an accepted line is checked to
    // leave it clear.
    EXPECT_EQ(output_control.input_refused, *c.message != '\0');
    // Cleared by hand so that a refusal in this case cannot be mistaken for one in the next.
    output_control.input_refused = false;
  }
}

// Only the axis that is too long is cut, 300 to 250. The sizes of 2 are allowed ones and stay as
// asked, although they are smaller than the preset order of 5.
TEST(Kewald, TargetAboveTheLargestSizeWarns) {
  prepare(20, {"PME-GRID 300 2 2"});
  testing::ConsoleCapture console;
  kewald();
  EXPECT_EQ(grid_sizes(), (std::vector<int>{250, 2, 2}));
  EXPECT_EQ(console.text(),
            "\n KEWALD  --  Warning, Charge Grid of 300 x 2 x 2 Points Exceeds 250 Points along an Axis; Using 250 x 2 x "
            "2, which may give Poor Accuracy\n");
}

// With the single atom at the origin the edge is twice the cut-off, 2 * 7 = 14. The grid is
// coarser than 1.2 points per Angstrom, which would ask for 17 points and get 18 instead of 12.
TEST(Kewald, NonPeriodicSystemGetsACube) {
  prepare(0, {});
  testing::ConsoleCapture console;
  kewald();
  // EWALD without a cell is allowed, and said once.
  EXPECT_EQ(console.text(), "\n KEWALD  --  Warning, EWALD without a Periodic Cell; the Sums Span a Cube of Edge"
                            "       14.0000 Angstroms\n");
  for (int k = 1; k <= 3; ++k) {
    EXPECT_DOUBLE_EQ(periodic_box.box_length(k), 14.0);
    EXPECT_DOUBLE_EQ(periodic_box.box_angle(k), 90.0);
  }
  EXPECT_TRUE(periodic_box.box_orthogonal);
  // The cube gets lengths, angles and a volume, but the system must not become periodic through
  // it.
  EXPECT_FALSE(periodic_box.use_periodic);
  EXPECT_DOUBLE_EQ(periodic_box.box_volume, 14.0 * 14.0 * 14.0);
  EXPECT_EQ(ewald_settings.ewald_boundary, "NONE");
  EXPECT_EQ(grid_sizes(), (std::vector<int>{12, 12, 12}));
}

// The default package is the same for one thread and for four. A bare EWALD-BOUNDARY selects
// VACUUM, whereas a bare FFT-PACKAGE does not fall back to FFTW. Words are accepted in either case
// and stored in capitals.
TEST(Kewald, Keywords) {
  const struct {
    std::vector<std::string> keys;
    int threads;
    double alpha;
    std::string boundary, package;
    bool fftw;
  } cases[] = {
      {{}, 1, 0.5445905163, "TINFOIL", "FFTW", true},
      {{}, 4, 0.5445905163, "TINFOIL", "FFTW", true},
      {{"EWALD-ALPHA 0.35"}, 1, 0.35, "TINFOIL", "FFTW", true},
      {{"EWALD-ALPHA none"}, 1, 0.5445905163, "TINFOIL", "FFTW", true},
      {{"EWALD-BOUNDARY"}, 1, 0.5445905163, "VACUUM", "FFTW", true},
      {{"ewald-boundary vacuum"}, 1, 0.5445905163, "VACUUM", "FFTW", true},
      {{"FFT-PACKAGE fftpack"}, 1, 0.5445905163, "TINFOIL", "FFTPACK", false},
      {{"FFT-PACKAGE fftw"}, 1, 0.5445905163, "TINFOIL", "FFTW", true},
      {{"FFT-PACKAGE"}, 4, 0.5445905163, "TINFOIL", "", false},
      {{"FFT-PACKAGE fftpack"}, 4, 0.5445905163, "TINFOIL", "FFTPACK", false},
  };
  for (const auto& c : cases) {
    prepare(6, c.keys, c.threads);
    kewald();
    const std::string what = c.keys.empty() ? "defaults" : c.keys[0];
    EXPECT_NEAR(ewald_settings.ewald_alpha, c.alpha, 1e-10) << what;
    EXPECT_EQ(ewald_settings.ewald_boundary, c.boundary) << what;
    EXPECT_EQ(ewald_settings.fft_package, c.package) << what;
    // The transform object is asked as well as the stored name, since the two could disagree.
    EXPECT_EQ(ewald_settings.pme_fft.uses_fftw(), c.fftw) << what;
  }
}

// A word that names no package or boundary, or a value after the word, is
// refused with its line and leaves the setting: "tinfoil" would otherwise
// have given the vacuum boundary, "FFTW3" the program's own transforms.
TEST(Kewald, UnknownWordsAreRefused) {
  const struct {
    const char* key;
    const char* message;
  } cases[] = {
      {"ewald-boundary tinfoil",
       " KEWALD  --  EWALD-BOUNDARY tinfoil is an Unknown Ewald Boundary at Keyword Line 2; Only VACUUM is Allowed"},
      {"EWALD-BOUNDARY VACUUM 1", " KEWALD  --  EWALD-BOUNDARY 1 is an Extra Value at Keyword Line 2"},
      {"FFT-PACKAGE FFTW3",
       " KEWALD  --  FFT-PACKAGE FFTW3 is an Unknown FFT Package at Keyword Line 2; Only FFTW and FFTPACK are "
       "Allowed"},
      {"FFT-PACKAGE FFTW FFTPACK", " KEWALD  --  FFT-PACKAGE FFTPACK is an Extra Value at Keyword Line 2"},
  };
  for (const auto& c : cases) {
    prepare(6, {"ECHO", c.key}, 4);
    testing::ConsoleCapture console;
    kewald();
    EXPECT_EQ(console.text(), "\n" + std::string(c.message) + "\n");
    EXPECT_TRUE(output_control.input_refused) << c.key;
    // Both settings are checked for each key, so a refused line of one keyword must not disturb
    // the other.
    EXPECT_EQ(ewald_settings.ewald_boundary, "TINFOIL") << c.key;
    EXPECT_EQ(ewald_settings.fft_package, "FFTW") << c.key;
  }
  output_control.input_refused = false;
}

// An Ewald coefficient must screen (above 0) and be resolvable by a charge
// grid (at most 10 per Angstrom); a refused line is named and leaves the
// coefficient from the cut-off.
TEST(Kewald, EwaldCoefficientOutOfRangeIsRefused) {
  // The values include the excluded lower bound, 0, and one just above the upper bound, 10.000001.
  // They are kept as strings because the message repeats the value as it was typed, "1e300"
  // included.
  for (const char* value : {"0", "-1", "100", "1e300", "10.000001"}) {
    prepare(6, {"ECHO", std::string("EWALD-ALPHA ") + value});
    testing::ConsoleCapture console;
    kewald();
    EXPECT_EQ(console.text(), std::string("\n KEWALD  --  EWALD-ALPHA ") + value +
                                  " out of Range at Keyword Line 2; Only Values above 0 through 10 are Allowed\n");
    EXPECT_TRUE(output_control.input_refused) << value;
    EXPECT_NEAR(ewald_settings.ewald_alpha, 0.5445905163, 1e-10) << value;
  }
  // The upper bound belongs to the range: 10 is taken unchanged and without a message.
  prepare(6, {"EWALD-ALPHA 10"});
  testing::ConsoleCapture console;
  kewald();
  EXPECT_EQ(console.text(), "");
  EXPECT_FALSE(output_control.abort_flag);
  EXPECT_EQ(ewald_settings.ewald_alpha, 10.0);
}

// The accepted orders are the ends of the range, 3 and 10, and the minimum with multipoles, 5. A
// cut-off of zero or below is handled differently from a bad keyword: kewald() throws at once
// instead of setting a flag and going on.
TEST(Kewald, BsplineOrdersAndTheCutoff) {
  const char* const cutoff = "\n KEWALD  --  Ewald Cutoff must be a Positive Distance\n";
  const struct {
    std::string key;
    bool multipoles;
    double cutoff;
    const char* message;  // nullptr: accepted
  } cases[] = {
      {"PME-ORDER 10", false, 7, nullptr},
      {"PME-ORDER 3", false, 7, nullptr},
      {"PME-ORDER 5", true, 7, nullptr},
      {"PME-ORDER 5", false, 0, cutoff},
      {"PME-ORDER 5", false, -3, cutoff},
  };
  for (const auto& c : cases) {
    prepare(20, {c.key});
    // These two assignments must follow prepare(), which puts both back to its own values.
    term_switches.mpoleterm = c.multipoles;
    cutoff_settings.ewald_cutoff = c.cutoff;
    testing::ConsoleCapture console;
    if (c.message) {
      EXPECT_THROW(kewald(), FatalStop) << c.key;
      // Searching backwards from position 0 can match only at the start, so this tests a prefix
      // and allows further text after it.
      EXPECT_EQ(console.text().rfind(c.message, 0), 0u) << c.key << ": " << console.text();
      // The cut-off has to be rejected before the charge grid is allocated.
      EXPECT_FALSE(pme_state.pme_grid.allocated()) << c.key;
    } else {
      kewald();
      EXPECT_EQ(console.text(), "") << c.key;
      // The spline table must be dimensioned by the order in force.
      EXPECT_EQ(pme_state.bspline_theta_a.upper2(), pme_state.pme_order) << c.key;
    }
  }
}

// An order outside the orders the terms can use (from 3, from 5 with
// multipoles, through the largest the B-spline tables hold) is refused at its
// keyword line, the range stated; the set-up goes on with the preset order and
// stops at its end.  Without EWALD the order is checked all the same.
TEST(Kewald, BsplineOrderOutsideItsRangeIsRefused) {
  const struct {
    std::string key;
    bool multipoles;
    const char* message;
  } cases[] = {
      {"PME-ORDER 2", false, "PME-ORDER 2 out of Range at Keyword Line 1; Only Values from 3 through 10 are Allowed"},
      {"PME-ORDER 4", true, "PME-ORDER 4 out of Range at Keyword Line 1; Only Values from 5 through 10 are Allowed"},
      {"PME-ORDER 11", false, "PME-ORDER 11 out of Range at Keyword Line 1; Only Values from 3 through 10 are Allowed"},
      {"PME-ORDER 11", true, "PME-ORDER 11 out of Range at Keyword Line 1; Only Values from 5 through 10 are Allowed"},
  };
  for (const bool ewald : {true, false}) {
    for (const auto& c : cases) {
      prepare(20, {c.key});
      term_switches.mpoleterm = c.multipoles;
      cutoff_settings.ewald_cutoff = 7;
      cutoff_settings.use_ewald = ewald;
      // Cleared before each run, so that a set flag proves the refusal of this case.
      output_control.input_refused = false;
      testing::ConsoleCapture console;
      ewald_setup_step();
      EXPECT_EQ(console.text().rfind(std::string("\n KEWALD  --  ") + c.message + "\n", 0), 0u) << console.text();
      EXPECT_TRUE(output_control.input_refused) << c.key;
      if (ewald) {
        // A refused order is not clamped to the nearest legal one: PME-ORDER 11 leaves 5, not 10.
        EXPECT_EQ(pme_state.pme_order, 5) << c.key;
      }
    }
  }
  output_control.input_refused = false;
}

// At order 5 the stencil has two points below and two above its central one, 2 + 1 + 2 = 5.
TEST(Kewald, StencilReachAndKnots) {
  prepare(20, {});
  kewald();
  EXPECT_EQ(pme_state.pme_stencil_low, 2);
  EXPECT_EQ(pme_state.pme_stencil_high, 2);
  EXPECT_EQ(pme_state.pme_grid_offset, 4);
  const std::vector<double> c = bspline_knots(5);
  // Knots are indexed from 1. The four that are not zero add up to (1 + 11 + 11 + 1) / 24 = 1, and
  // the fifth lies at the end of the spline, where it has fallen to zero.
  EXPECT_DOUBLE_EQ(c[1], 1.0 / 24);
  EXPECT_DOUBLE_EQ(c[2], 11.0 / 24);
  EXPECT_DOUBLE_EQ(c[3], 11.0 / 24);
  EXPECT_DOUBLE_EQ(c[4], 1.0 / 24);
  EXPECT_DOUBLE_EQ(c[5], 0.0);
  // The zero frequency has the squared sum of the knots, 1; the moduli of
  // opposite frequencies agree.
  const int k = pme_state.pme_grid_size(1);
  EXPECT_NEAR(pme_state.bspline_moduli(1, 1), 1.0, 1e-15);
  // Index i holds frequency i - 1, so its opposite is at k + 2 - i. For k = 24, index 2 pairs with
  // 24 and 13 with itself. Index 1 would pair with 25, outside the grid, hence the start at 2.
  for (int i = 2; i <= k; ++i) EXPECT_NEAR(pme_state.bspline_moduli(i, 1), pme_state.bspline_moduli(k + 2 - i, 1), 1e-14);
}

// Three different sizes show up a swapped axis, and all are allowed ones, so the table prints them
// as given. Spacing and blank lines are part of the comparison.
TEST(Kewald, VerboseParameterTable) {
  prepare(20, {"PME-GRID 30 40 48", "EWALD-ALPHA 0.35"});
  output_control.verbose = true;
  testing::ConsoleCapture console;
  kewald();
  EXPECT_EQ(console.text(),
            "\n Smooth Particle Mesh Ewald Parameters :\n\n"
            "    Ewald Coefficient      Charge Grid Dimensions      B-Spline Order\n\n"
            "          0.3500               30    40    48                 5\n");
}

TEST(PmeChunks, WalkExamples) {
  const struct {
    int size, threads;
    std::vector<int> chunks;
  } cases[] = {{24, 4, {2, 2, 1}}, {24, 8, {2, 2, 2}}, {20, 16, {4, 2, 2}}, {30, 24, {3, 3, 3}},
               {36, 3, {2, 2, 1}}, {60, 1000, {6, 6, 6}}, {12, 16, {2, 2, 2}}, {60, 1, {1, 1, 1}}};
  // The chunk count may pass the thread count: 30 points and 24 threads give 3 * 3 * 3 = 27. It
  // may also fall short: 12 points allow only two chunks of 6 per axis, since three would be 4
  // wide, below order 5. For 60 points the walk ends at 6 per axis, 216 chunks, even with 1000
  // threads.
  for (const auto& c : cases) {
    Fixed1<int, 3> sizes, chunks;
    sizes.fill(c.size);
    pme_chunk_walk(sizes, c.threads, 5, chunks);
    EXPECT_EQ((std::vector<int>{chunks(1), chunks(2), chunks(3)}), c.chunks) << c.size << " " << c.threads;
  }
}

TEST(PmeChunks, NoChunkIsNarrowerThanTheOrder) {
  for (int order = 3; order <= MAXORDER; ++order) {
    for (int size : pme_allowed_sizes(MAXFFT)) {
      for (int threads = 1; threads <= 64; ++threads) {
        Fixed1<int, 3> sizes, chunks;
        sizes(1) = size;
        sizes(2) = size;
        // Doubling the third axis where it fits gives unequal grids too, and twice an allowed size
        // is again an allowed size.
        sizes(3) = 2 * size <= MAXFFT ? 2 * size : size;
        pme_chunk_walk(sizes, threads, order, chunks);
        for (int axis = 1; axis <= 3; ++axis) {
          // Chunks must divide the axis evenly, so that all of them have the same width.
          ASSERT_EQ(sizes(axis) % chunks(axis), 0);
          // An undivided axis is exempt because it may itself be shorter than the order, such as 2
          // points at order 3. Where an axis is divided, a width of at least the order means that
          // a run of that many neighbouring points touches two chunks at most.
          if (chunks(axis) > 1) {
            ASSERT_GE(sizes(axis) / chunks(axis), order) << size << " " << threads << " " << order;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace varnos
