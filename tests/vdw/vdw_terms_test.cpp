// The van der Waals variants on small systems: hand-computed clusters, the
// three pair searches against each other with and without replicas, one and
// several threads, gradients against central differences for every form and
// variant, exclusions against a brute-force reference, reduced sites, the
// dispatchers' choices and the Buckingham-with-STOPHAT stop.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../system/cell_test_support.h"
#include "energy/terms.h"
#include "vdw/vdw_pair_functions.h"
#include "vdw/vdw_terms.h"
#include "vdw_test_support.h"

namespace varnos {
namespace {

using namespace varnos::testing;

constexpr double kRv = 3.82, kEps = 0.238;  // argon: R-min and well depth

void argon(const Positions& p, std::initializer_list<std::string> keys) {
  vdw_atoms(p);
  set_pair_tables({kRv / 2.0}, {kEps});
  vdw_keys(keys);
}

struct Variant {
  const char* name;
  void (*energy)();
  void (*gradient)();
  const char* key;  // the pair-search keyword
};

const Variant lj_variants[] = {{"double loop", elj0a, elj1a, "VDW-CUTOFF 9"},
                               {"lights", elj0b, elj1b, "LIGHTS"},
                               {"list", elj0c, elj1c, "VDW-LIST"}};

// Two argon atoms at the minimum give -eps; an equilateral triangle and a
// regular tetrahedron of edge R-min give three and six times that, with zero
// gradient, in every pair search.
TEST(VdwTerms, ArgonClustersAtTheMinimum) {
  const double a = kRv;
  const std::vector<std::pair<Positions, int>> clusters = {
      {{{0.3, 0.2, 0.1}, {0.3 + a, 0.2, 0.1}}, 1},
      {{{0, 0, 0}, {a, 0, 0}, {a / 2, a * std::sqrt(3.0) / 2, 0}}, 3},
      {{{0, 0, 0}, {a, 0, 0}, {a / 2, a * std::sqrt(3.0) / 2, 0}, {a / 2, a / (2 * std::sqrt(3.0)), a * std::sqrt(2.0 / 3.0)}},
       6}};
  for (const auto& [p, pairs] : clusters) {
    for (const Variant& v : lj_variants) {
      SCOPED_TRACE(std::string(v.name) + ", " + std::to_string(pairs) + " pairs");
      argon(p, {"VDW-CUTOFF 9", v.key});
      EXPECT_NEAR(run_energy(v.energy), -pairs * kEps, 1e-12);
      const VdwResult r = run_variant(v.gradient);
      EXPECT_NEAR(r.energy, -pairs * kEps, 1e-12);
      EXPECT_LT(gradient_difference(r.gradient, Array2<double>(3, static_cast<long>(p.size()), 0.0)), 1e-12);
      EXPECT_NEAR(r.inter, -pairs * kEps, 1e-12);  // every atom is its own molecule
    }
  }
}

// ---------------------------------------------------------------------------
// A mixed system on a jittered grid: chains of heavy atoms, hydrogens with
// reduced sites, acceptors of hydrogen bonds, a 1-4 pair, three classes.

struct Mixed {
  std::vector<int> classes;
};

Mixed mixed_system(const Positions& p, int per_axis) {
  Mixed m;
  const int n = static_cast<int>(p.size());
  m.classes.assign(n, 1);
  std::vector<std::pair<int, int>> pairs;
  auto at = [per_axis](int a, int b, int c) { return (a * per_axis + b) * per_axis + c + 1; };
  for (int a = 0; a < per_axis; ++a)
    for (int b = 0; b < per_axis; ++b) {
      pairs.push_back({at(a, b, 0), at(a, b, 1)});
      if (per_axis > 2) pairs.push_back({at(a, b, 1), at(a, b, 2)});
      if (a == 0 && per_axis > 3) pairs.push_back({at(a, b, 2), at(a, b, 3)});
    }
  vdw_atoms(p);
  Connectivity& c = connectivity;
  for (auto [x, y] : pairs)
    for (auto [i, j] : {std::pair{x, y}, std::pair{y, x}}) c.list_12(++c.count_12(i), i) = j;
  for (int i = 1; i <= n; ++i) std::sort(c.list_12.column(i), c.list_12.column(i) + c.count_12(i));
  attach();
  bonds();
  bond_params.bond_length.assign(bond_list.bond_count, 1.1);
  for (int a = 0; a < per_axis; ++a)
    for (int b = 0; b < per_axis; ++b) {
      const int h = at(a, b, 2), acc = at(a, b, per_axis - 1);
      if (per_axis > 2 && a != 0 && (a + b) % 2 == 0) {
        m.classes[h - 1] = 2;
        atom_properties.atomic_number(h) = 1;
      }
      if ((a + b) % 2 == 1) {
        m.classes[acc - 1] = 3;
        atom_properties.atomic_number(acc) = 8;
      }
    }
  // Molecules as connected components.
  Array1<int>& mol = molecules.atom_molecule;
  for (bool changed = true; changed;) {
    changed = false;
    for (int i = 1; i <= n; ++i)
      for (int k = 1; k <= c.count_12(i); ++k)
        if (mol(c.list_12(k, i)) < mol(i)) mol(i) = mol(c.list_12(k, i)), changed = true;
  }
  set_sites(m.classes);
  for (int i = 1; i <= n; ++i)
    if (m.classes[i - 1] == 2) reduce_site(i, 0.9);
  set_pair_tables({1.9, 1.4, 1.75}, {0.3, 0.05, 0.2});
  VdwPairTables& t = vdw_pair_tables;
  t.hbond_pair_radius(2, 3) = t.hbond_pair_radius(3, 2) = 2.4;
  t.hbond_pair_epsilon(2, 3) = t.hbond_pair_epsilon(3, 2) = 3.0;
  VdwSettings& s = vdw_settings;
  s.vdw_12_scale = 0.0;
  s.vdw_13_scale = 0.5;
  s.vdw_14_scale = 0.8;
  s.vdw_15_scale = 0.9;
  s.a_expterm = 184000.0;
  s.b_expterm = 12.0;
  s.c_expterm = 2.25;
  charge_settings.dielectric = 1.5;
  s.gauss_term_count = 2;
  s.gauss_terms(1, 1) = 14487.1;
  s.gauss_terms(2, 1) = 11.404150184702447;
  s.gauss_terms(1, 2) = -5.55338;
  s.gauss_terms(2, 2) = 1.5438568576991818;
  free_energy.vdw_lambda = 0.6;
  free_energy.mutated.assign(n, 0);
  for (int i = 1; i <= n; i += 5) free_energy.mutated(i) = 3;  // the lowest bit decides
  free_energy.mutated(2) = 2;
  return m;
}

struct Form {
  const char* name;
  const char* vdwtype;
  void (*energy_a)(), (*energy_b)(), (*energy_c)();
  void (*gradient_a)(), (*gradient_b)(), (*gradient_c)();
};

const Form forms[] = {
    {"lennard-jones", "LENNARD-JONES", elj0a, elj0b, elj0c, elj1a, elj1b, elj1c},
    {"buckingham", "BUCKINGHAM", ebuck0a, ebuck0b, ebuck0c, ebuck1a, ebuck1b, ebuck1c},
    {"mm3-hbond", "MM3-HBOND", emm3hb0a, emm3hb0b, emm3hb0c, emm3hb1a, emm3hb1b, emm3hb1c},
    {"buffered 14-7", "BUFFERED-14-7", ehal0a, ehal0b, ehal0c, ehal1a, ehal1b, ehal1c},
    {"gaussian", "GAUSSIAN", egauss0a, egauss0b, egauss0c, egauss1a, egauss1b, egauss1c},
};

void expect_same(const VdwResult& a, const VdwResult& b, double tol) {
  const double scale = std::max(1.0, std::fabs(a.energy));
  EXPECT_NEAR(a.energy, b.energy, tol * scale);
  EXPECT_NEAR(a.inter, b.inter, tol * scale);
  EXPECT_LT(gradient_difference(a.gradient, b.gradient), tol * scale);
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) EXPECT_NEAR(a.virial(r, c), b.virial(r, c), tol * scale);
}

// The pair searches give one result: without replicas all three (in a cell
// and without one), with replicas the double loop and the method of lights.
TEST(VdwTerms, PairSearchesAgree) {
  struct Setting {
    const char* name;
    int per_axis;
    double spacing;
    std::string cell;
    bool replicas;
  };
  const Setting settings[] = {{"no cell", 4, 4.2, "", false},
                              {"cell without replicas", 4, 4.2, "A-AXIS 24", false},
                              {"cell with replicas", 3, 4.0, "A-AXIS 12", true}};
  for (const Setting& st : settings) {
    const Positions p = jittered_grid(st.spacing, 0.3, 11, st.per_axis);
    for (const Form& f : forms) {
      SCOPED_TRACE(std::string(st.name) + ", " + f.name);
      auto setup = [&](const char* search) {
        mixed_system(p, st.per_axis);
        EXPECT_TRUE(set_vdw_form(f.vdwtype));
        if (st.cell.empty())
          vdw_keys({"VDW-CUTOFF 9", search});
        else
          vdw_keys({st.cell, "VDW-CUTOFF 9", search});
      };
      setup("LIGHTS");
      const VdwResult b = run_variant(f.gradient_b);
      EXPECT_EQ(periodic_box.use_replicas, st.replicas);
      EXPECT_NE(b.energy, 0.0);
      EXPECT_NEAR(run_energy(f.energy_b), b.energy, 1e-12 * std::fabs(b.energy));
      setup("NONE");
      const VdwResult a = run_variant(f.gradient_a);
      expect_same(a, b, 1e-10);
      EXPECT_NEAR(run_energy(f.energy_a), a.energy, 1e-12 * std::fabs(a.energy));
      if (st.replicas) continue;
      setup("VDW-LIST");
      const VdwResult c = run_variant(f.gradient_c);
      expect_same(a, c, 1e-10);
      EXPECT_NEAR(run_energy(f.energy_c), c.energy, 1e-12 * std::fabs(c.energy));
    }
  }
}

// The parallel list loops give the single-thread result bit for bit.
TEST(VdwTerms, OneAndSeveralThreadsAgree) {
  const ThreadsOnAnyWork threaded;
  const Positions p = jittered_grid(3.9, 0.3, 5, 6);
  for (const Form& f : {forms[0], forms[3]}) {
    SCOPED_TRACE(f.name);
    mixed_system(p, 6);
    EXPECT_TRUE(set_vdw_form(f.vdwtype));
    vdw_keys({"A-AXIS 40", "VDW-CUTOFF 9", "VDW-LIST"});
    openmp_settings.thread_count = 1;
    const VdwResult one = run_variant(f.gradient_c);
    const double e1 = run_energy(f.energy_c);
    openmp_settings.thread_count = 4;
    const VdwResult four = run_variant(f.gradient_c);
    const double e4 = run_energy(f.energy_c);
    openmp_settings.thread_count = 1;
    EXPECT_EQ(one.energy, four.energy);
    EXPECT_EQ(one.inter, four.inter);
    EXPECT_EQ(gradient_difference(one.gradient, four.gradient), 0.0);
    for (int r = 1; r <= 3; ++r)
      for (int c = 1; c <= 3; ++c) EXPECT_EQ(one.virial(r, c), four.virial(r, c));
    EXPECT_EQ(e1, e4);
    EXPECT_NEAR(e1, one.energy, 1e-12 * std::fabs(e1));
  }
}

// The Lennard-Jones list rows of a call whose pairs need no test go in an
// order of space made from the list: they follow the list through updates
// (sites moved beyond the re-listing distance) and the atoms' numbering, and
// give the double loop's values to rounding every time.
TEST(VdwTerms, ListRowsFollowTheListAndTheNumbering) {
  const Positions p = jittered_grid(3.61, 0.4, 13, 7);
  const auto set_up = [](const Positions& xyz) {
    vdw_atoms(xyz);
    set_pair_tables({1.91}, {0.238});
    vdw_keys({"A-AXIS 25.27", "VDW-CUTOFF 9", "NEIGHBOR-LIST"});
  };
  const auto agrees_with_the_double_loop = [](const char* when) {
    SCOPED_TRACE(when);
    const VdwResult list = run_variant(elj1c);
    cutoff_settings.use_vdw_list = false;
    expect_same(list, run_variant(elj1a), 1e-12);
    cutoff_settings.use_vdw_list = true;
    return list;
  };
  set_up(p);
  const VdwResult first = agrees_with_the_double_loop("as built");
  // Every seventh atom moved by 1.3 Angstrom, beyond the re-listing distance.
  const unsigned long long stamp = neighbor_lists.list_stamp(1);
  for (int i = 1; i <= atom_table.atom_count; i += 7) {
    atom_table.x(i) += 0.75;
    atom_table.y(i) -= 0.75;
    atom_table.z(i) += 0.75;
  }
  vlist();
  EXPECT_NE(neighbor_lists.list_stamp(1), stamp);
  agrees_with_the_double_loop("after an update");
  // The same atoms numbered backwards: the same energy and each atom's
  // gradient to rounding.
  const Positions backwards(p.rbegin(), p.rend());
  set_up(backwards);
  const VdwResult reversed = agrees_with_the_double_loop("numbered backwards");
  const int n = atom_table.atom_count;
  EXPECT_NEAR(reversed.energy, first.energy, 1e-12 * std::fabs(first.energy));
  for (int i = 1; i <= n; ++i)
    for (int a = 1; a <= 3; ++a) EXPECT_NEAR(reversed.gradient(a, n + 1 - i), first.gradient(a, i), 1e-12) << i;
}

// Analytic gradients of every form and pair search against central
// differences of the energy-only routine, with group weights and an inactive
// atom, in a cell with and without replicas.
TEST(VdwTerms, GradientsMatchFiniteDifferences) {
  for (bool replicas : {false, true}) {
    const int per_axis = replicas ? 3 : 4;
    const Positions p = jittered_grid(replicas ? 4.0 : 4.2, 0.3, 17, per_axis);
    for (const Form& f : forms) {
      for (int search = 0; search < 3; ++search) {
        if (replicas && search == 2) continue;
        SCOPED_TRACE(std::string(f.name) + (replicas ? ", replicas, " : ", ") + std::to_string(search));
        mixed_system(p, per_axis);
        std::vector<int> group(p.size(), 1);
        for (std::size_t i = 0; i < group.size(); i += 3) group[i] = 2;
        set_groups(group, 2);
        set_group_weight(1, 2, 0.7);
        set_group_weight(2, 2, 1.3);
        active_atoms.atom_active(4) = false;
        EXPECT_TRUE(set_vdw_form(f.vdwtype));
        const char* key = search == 0 ? "NONE" : (search == 1 ? "LIGHTS" : "VDW-LIST");
        vdw_keys({replicas ? "A-AXIS 12" : "A-AXIS 24", "VDW-CUTOFF 9", key});
        void (*e)() = search == 0 ? f.energy_a : (search == 1 ? f.energy_b : f.energy_c);
        void (*g)() = search == 0 ? f.gradient_a : (search == 1 ? f.gradient_b : f.gradient_c);
        EXPECT_LT(fd_deviation(e, g), 1e-6);
      }
    }
  }
}

// The smoothed forms: the Gaussian expansion under DEM, GDA and TOPHAT and the
// STOPHAT Lennard-Jones form, all pairs at their direct distance.
TEST(VdwTerms, SmoothedGradientsMatchFiniteDifferences) {
  const Positions p = jittered_grid(3.6, 0.4, 23, 3);
  for (int method = 0; method < 4; ++method) {
    SCOPED_TRACE(method);
    mixed_system(p, 3);
    vdw_keys({"A-AXIS 8"});  // a small cell: the smoothed forms ignore it
    PotentialSmoothing& s = potential_smoothing;
    s.use_smoothing = true;
    s.deform = 0.6;
    s.diffuse_vdw = 1.2;
    s.m2.assign(static_cast<long>(p.size()), 0.0);
    for (std::size_t i = 1; i <= p.size(); ++i) s.m2(static_cast<long>(i)) = 0.1 * static_cast<double>(i % 7);
    s.use_dem = method == 0;
    s.use_gda = method == 1;
    s.use_tophat = method == 2;
    s.use_stophat = method == 3;
    if (method == 3)
      EXPECT_LT(fd_deviation(elj0d, elj1stophat), 1e-6);
    else
      EXPECT_LT(fd_deviation(egauss0d, egauss1s), 1e-6);
  }
}

// Under GDA the pair width depends on the sum of the two atoms' widths.
TEST(VdwTerms, GdaWidthIsTheSumOfBothWidths) {
  double energies[2];
  for (int k = 0; k < 2; ++k) {
    vdw_atoms({{0, 0, 0}, {3.1, 0.4, 0}});
    set_pair_tables({1.8}, {0.4});
    vdw_settings.gauss_term_count = 1;
    vdw_settings.gauss_terms(1, 1) = -2.0;
    vdw_settings.gauss_terms(2, 1) = 1.5;
    potential_smoothing.use_smoothing = potential_smoothing.use_gda = true;
    potential_smoothing.m2.assign(2, 0.0);
    potential_smoothing.m2(1) = k == 0 ? 3.0 : 1.5;
    potential_smoothing.m2(2) = k == 0 ? 0.0 : 1.5;
    energies[k] = run_energy(egauss);
  }
  EXPECT_DOUBLE_EQ(energies[0], energies[1]);
  EXPECT_LT(energies[0], 0.0);
}

// ---------------------------------------------------------------------------
// Exclusions: the factors of 1-2 to 1-5 partners (the last list that names an
// atom decides) and the 1-4 tables, against a plain double loop that looks
// every pair up in the lists.

double brute_force_lj(const std::vector<double>& scales) {
  const int n = atom_table.atom_count;
  const Connectivity& c = connectivity;
  const VdwPairTables& t = vdw_pair_tables;
  auto listed = [](const Array2<int>& list, int count, int i, int k) {
    for (int j = 1; j <= count; ++j)
      if (list(j, i) == k) return true;
    return false;
  };
  double e = 0.0;
  for (int i = 1; i < n; ++i) {
    for (int k = i + 1; k <= n; ++k) {
      double f = 1.0;
      if (listed(c.list_12, c.count_12(i), i, k)) f = scales[0];
      if (listed(c.list_13, c.count_13(i), i, k)) f = scales[1];
      const bool one4 = listed(c.list_14, c.count_14(i), i, k);
      if (one4) f = scales[2];
      if (listed(c.list_15, c.count_15(i), i, k)) f = scales[3];
      const int a = vdw_sites.vdw_class(i), b = vdw_sites.vdw_class(k);
      const double rv = one4 ? t.vdw_pair_radius14(b, a) : t.vdw_pair_radius(b, a);
      const double eps = (one4 ? t.vdw_pair_epsilon14(b, a) : t.vdw_pair_epsilon(b, a)) * f;
      const double dx = atom_table.x(i) - atom_table.x(k), dy = atom_table.y(i) - atom_table.y(k),
                   dz = atom_table.z(i) - atom_table.z(k);
      const double p6 = std::pow(rv * rv / (dx * dx + dy * dy + dz * dz), 3);
      e += eps * (p6 * p6 - 2.0 * p6);
    }
  }
  return e;
}

TEST(VdwTerms, ExclusionsOnRingsMatchBruteForce) {
  const std::vector<double> scales = {0.1, 0.3, 0.6, 0.8};
  // A six-ring with a methyl-like branch and a chain, lists built from bonds;
  // then the same atoms with hand-made lists in which atoms stand in the 1-3
  // and 1-4 lists, and in the 1-4 and 1-5 lists, at once.
  Positions p;
  for (int k = 0; k < 6; ++k) p.push_back({1.5 * std::cos(k * M_PI / 3), 1.5 * std::sin(k * M_PI / 3), 0.2 * (k % 2)});
  p.push_back({3.0, 0.1, 0.5});
  p.push_back({4.2, 0.9, 0.1});
  p.push_back({5.5, 0.4, -0.6});
  p.push_back({-2.9, 0.3, 0.8});
  for (int variant = 0; variant < 2; ++variant) {
    for (const Variant& v : lj_variants) {
      SCOPED_TRACE(std::string(v.name) + (variant ? ", hand-made lists" : ", ring"));
      vdw_atoms(p, {1, 2, 1, 2, 1, 2, 1, 2, 1, 1});
      vdw_bonds({{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}, {1, 7}, {7, 8}, {8, 9}, {4, 10}});
      if (variant == 1) {
        Connectivity& c = connectivity;
        // Atom 3 is both 1-3 and 1-4 to atom 1; atom 9 both 1-4 and 1-5.
        c.list_14(++c.count_14(1), 1) = 3;
        c.list_14(++c.count_14(3), 3) = 1;
        c.list_15(++c.count_15(1), 1) = 9;
        c.list_15(++c.count_15(9), 9) = 1;
      }
      set_pair_tables({1.7, 1.2}, {0.2, 0.05});
      VdwSettings& s = vdw_settings;
      s.vdw_12_scale = scales[0];
      s.vdw_13_scale = scales[1];
      s.vdw_14_scale = scales[2];
      s.vdw_15_scale = scales[3];
      vdw_keys({"VDW-CUTOFF 50", "VDW-TAPER 49.9", v.key});
      EXPECT_NEAR(run_energy(v.energy), brute_force_lj(scales), 1e-10);
      EXPECT_NEAR(run_variant(v.gradient).energy, brute_force_lj(scales), 1e-10);
    }
  }
}

// A hydrogen whose site lies at 0.92 of the way from its carbon: the pair
// force splits 0.92 to the hydrogen and 0.08 to the carbon.
TEST(VdwTerms, ReducedSitesSplitThePairForce) {
  vdw_atoms({{0, 0, 0}, {1.1, 0, 0}, {4.6, 0.3, 0}, {5.7, 0.3, 0}}, {1, 1, 1, 1});
  vdw_bonds({{1, 2}, {3, 4}});
  set_pair_tables({1.5}, {0.1});
  // Only the hydrogens 2 and 3 are sites.
  VdwSites& v = vdw_sites;
  v.vdw_count = 2;
  v.vdw_atom(1) = 2;
  v.vdw_atom(2) = 3;
  reduce_site(2, 0.92);
  reduce_site(3, 0.92);
  vdw_keys({"VDW-CUTOFF 20"});
  const VdwResult r = run_variant(elj1a);
  const double s2x = 0.0 + 0.92 * 1.1, s3x = 5.7 + 0.92 * (4.6 - 5.7);
  const double dx = s2x - s3x, dy = -0.3, d2 = dx * dx + dy * dy;
  double e, g;
  vdw::LennardJonesPair::gradient(d2, 3.0, 0.1, e, g);
  EXPECT_NEAR(r.energy, e, 1e-14);
  EXPECT_NEAR(r.gradient(1, 2), 0.92 * g * dx, 1e-14);
  EXPECT_NEAR(r.gradient(1, 1), 0.08 * g * dx, 1e-14);
  EXPECT_NEAR(r.gradient(2, 3), -0.92 * g * dy, 1e-14);
  EXPECT_NEAR(r.gradient(2, 4), -0.08 * g * dy, 1e-14);
  EXPECT_LT(fd_deviation(elj0a, elj1a), 1e-6);
}

// A lone site with replicas interacts with its own images at half weight.
TEST(VdwTerms, LoneSiteMeetsItsImagesAtHalfWeight) {
  argon({{0.5, 0.2, 0.1}}, {"A-AXIS 6", "VDW-CUTOFF 7", "TRUNCATE"});
  // Images at 6 Angstrom along each axis (6 of them) and at 6 sqrt 2 (12).
  const double e6 = vdw::LennardJonesPair::energy(36.0, kRv, kEps);
  const VdwResult r = run_variant(elj1a);
  ASSERT_TRUE(periodic_box.use_replicas);
  EXPECT_NEAR(r.energy, 0.5 * 6 * e6, 1e-14);
  EXPECT_NEAR(r.inter, r.energy, 1e-14);
  EXPECT_LT(gradient_difference(r.gradient, Array2<double>(3, 1, 0.0)), 1e-14);
  EXPECT_NE(r.virial(1, 1), 0.0);
}

// Two sites at one position: the Gaussian forms keep a finite energy and a
// zero force.
TEST(VdwTerms, CoincidingGaussianSitesHaveFiniteGradients) {
  for (int smoothed = 0; smoothed < 3; ++smoothed) {
    vdw_atoms({{1.0, 1.0, 1.0}, {1.0, 1.0, 1.0}, {3.9, 1.2, 0.6}});
    set_pair_tables({1.8}, {0.3});
    VdwSettings& v = vdw_settings;
    v.gauss_term_count = 2;
    v.gauss_terms(1, 1) = 14487.1, v.gauss_terms(2, 1) = 11.404150184702447;
    v.gauss_terms(1, 2) = -5.55338, v.gauss_terms(2, 2) = 1.5438568576991818;
    vdw_keys({"VDW-CUTOFF 9"});
    PotentialSmoothing& s = potential_smoothing;
    s.use_smoothing = smoothed > 0;
    s.use_dem = smoothed == 1;
    s.use_tophat = smoothed == 2;
    s.deform = 0.5;
    const VdwResult r = run_variant(smoothed ? egauss1s : egauss1a);
    EXPECT_TRUE(std::isfinite(r.energy));
    EXPECT_GT(r.energy, 1000.0);  // the pair at one position counts in full
    for (int a = 1; a <= 3; ++a)
      for (int i = 1; i <= 3; ++i) EXPECT_TRUE(std::isfinite(r.gradient(a, i))) << smoothed;
    EXPECT_LT(fd_deviation(smoothed ? egauss0d : egauss0a, smoothed ? egauss1s : egauss1a), 1e-6);
  }
}

// ---------------------------------------------------------------------------
// Dispatchers.

TEST(VdwTerms, DispatchersFollowTheSmoothingMethodAndPairSearch) {
  const Positions p = jittered_grid(3.8, 0.3, 3, 3);
  // Under smoothing the Lennard-Jones dispatchers load their fit and evaluate
  // the smoothed Gaussian form; STOPHAT comes first.
  mixed_system(p, 3);
  vdw_keys({"VDW-CUTOFF 9"});
  vdw_settings.gauss_term_count = 4;
  potential_smoothing.use_smoothing = potential_smoothing.use_dem = true;
  potential_smoothing.deform = 0.3;
  elj1();
  EXPECT_EQ(vdw_settings.gauss_term_count, 2);
  EXPECT_EQ(vdw_settings.gauss_terms(1, 1), 14487.1);
  EXPECT_EQ(vdw_settings.gauss_terms(2, 2), 1.5438568576991818);
  const double fit = energy_components.energy_vdw;
  EXPECT_NEAR(fit, run_energy(egauss0d), 1e-12 * std::fabs(fit));
  ebuck();
  EXPECT_EQ(vdw_settings.gauss_terms(2, 1), 12.212189210763075);
  potential_smoothing.use_stophat = true;
  potential_smoothing.use_smoothing = false;
  elj();
  EXPECT_EQ(energy_components.energy_vdw, run_energy(elj0d));
  // MM3 and buffered 14-7 ignore smoothing.
  potential_smoothing.use_stophat = false;
  for (void (*d)() : {emm3hb, ehal}) {
    potential_smoothing.use_smoothing = false;
    d();
    const double plain = energy_components.energy_vdw;
    potential_smoothing.use_smoothing = true;
    d();
    EXPECT_EQ(energy_components.energy_vdw, plain);
  }
}

TEST(VdwTerms, BuckinghamStopsUnderStophat) {
  mixed_system(jittered_grid(3.8, 0.3, 3, 2), 2);
  vdw_keys({"VDW-CUTOFF 9"});
  potential_smoothing.use_stophat = true;
  EXPECT_EQ(stopped_output([] { ebuck(); }),
            "\n EBUCK  --  Stophat Smoothing not Available for Buckingham vdw Potential\n"
            "\n VARNOS is Unable to Continue; Terminating the Current Calculation\n\n");
  EXPECT_EQ(stopped_output([] { ebuck1(); }),
            "\n EBUCK1  --  Stophat Smoothing not Available for Buckingham vdw Potential\n"
            "\n VARNOS is Unable to Continue; Terminating the Current Calculation\n\n");
}

// Buffered 14-7 soft core: with lambda 0 every pair of a mutated and an
// unmutated atom drops out, pairs of two mutated atoms keep their energy.
TEST(VdwTerms, SoftCoreDecouplesMutatedAtoms) {
  vdw_atoms({{0, 0, 0}, {3.3, 0.2, 0}, {0.4, 3.6, 0.3}});
  set_pair_tables({1.8}, {0.3});
  vdw_keys({"VDW-CUTOFF 20", "TRUNCATE"});
  free_energy.mutated.assign(3, 0);
  free_energy.mutated(1) = free_energy.mutated(2) = 1;
  free_energy.vdw_lambda = 0.0;
  const vdw::BufferedPair plain(0.12, 0.07, 1.0, 5.0, 0.7);
  const double d12 = 3.3 * 3.3 + 0.04;
  for (void (*v)() : {ehal0a, ehal0b, ehal1a}) EXPECT_NEAR(run_energy(v), plain.energy(d12, 3.6, 0.3), 1e-14);
  free_energy.vdw_lambda = 1.0;
  const double all = run_energy(ehal0a);
  free_energy.mutated.release();
  EXPECT_NEAR(run_energy(ehal0a), all, 1e-14);
}

// MM3 hydrogen bonds whose hydrogen has no bonded atom or a bond of zero
// ideal length take the factor 1.
TEST(VdwTerms, Mm3HydrogenWithoutBondTakesFactorOne) {
  for (int kase = 0; kase < 2; ++kase) {
    vdw_atoms({{0, 0, 0}, {2.6, 0.3, 0}, {-1.0, 0.1, 0.2}}, {1, 2, 3});
    if (kase == 1) {
      vdw_bonds({{1, 3}}, 0.0);
    }
    set_pair_tables({1.4, 1.75, 1.9}, {0.05, 0.2, 0.3});
    vdw_pair_tables.hbond_pair_radius(1, 2) = vdw_pair_tables.hbond_pair_radius(2, 1) = 2.4;
    vdw_pair_tables.hbond_pair_epsilon(1, 2) = vdw_pair_tables.hbond_pair_epsilon(2, 1) = 3.0;
    atom_properties.atomic_number(1) = 1;
    VdwSettings& s = vdw_settings;
    s.a_expterm = 184000.0, s.b_expterm = 12.0, s.c_expterm = 2.25;
    s.vdw_12_scale = 1.0;
    vdw_keys({"VDW-CUTOFF 20", "TRUNCATE"});
    const vdw::Exp6Pair mm3(184000.0, 12.0, 2.25, true);
    const VdwResult r = run_variant(emm3hb1a);
    const double expected = mm3.energy(2.6 * 2.6 + 0.09, 2.4, 3.0) + mm3.energy(1.05, 3.3, std::sqrt(0.05 * 0.3)) +
                            mm3.energy(3.6 * 3.6 + 0.04 + 0.04, 3.65, std::sqrt(0.2 * 0.3));
    EXPECT_NEAR(r.energy, expected, 1e-12 * expected) << kase;
    EXPECT_NEAR(run_energy(emm3hb0a), expected, 1e-12 * expected) << kase;
  }
}

}  // namespace
}  // namespace varnos
