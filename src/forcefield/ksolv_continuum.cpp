// Generalized Kirkwood set-up (pair-function constant, solvation radii and
// descreening) and the Poisson-Boltzmann settings handed to the external
// solver.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "forcefield/assignment_frame.h"
#include "forcefield/ksolv_setup.h"
#include "forcefield/param_tables.h"
#include "forcefield/pb_interface.h"
#include "forcefield/solvation_tables.h"
#include "frame/io.h"
#include "frame/line_values.h"
#include "frame/text.h"
#include "system/atom_properties.h"
#include "system/atoms.h"

namespace varnos {

namespace {

// The word of the list that the record names; "" when it was refused.
std::string known_word(std::string_view routine, const KeyRecord& r, const std::vector<std::string_view>& words,
                       const std::string& what) {
  return record_word(routine, r, words, what).value_or("");
}

double vdw_radius_of_class(int atom) {
  const int c = atom_properties.atom_class(atom);
  return c > 0 ? prm_vdw_types.prm_vdw_radius(c) : 2.0;
}

// Radii of a named set before scaling: "VDW" (less vdw_shift), "MACROMODEL",
// "AMOEBA", or Bondi radii with the Tomasi corrections for "TOMASI".
void set_radii(const std::string& set, double vdw_shift, double scale) {
  SolvationAtoms& a = solvation_atoms;
  for (int i = 1; i <= atom_table.atom_count; ++i) {
    double r = 0.0;
    if (set == "VDW") r = vdw_radius_of_class(i) - vdw_shift;
    else if (set == "MACROMODEL") r = macromodel_radius(i);
    else if (set == "AMOEBA") r = amoeba_radius(i);
    else r = bondi_radius(atom_properties.atomic_number(i));
    if (set == "TOMASI") r += tomasi_correction(i);
    a.solvation_radius(i) = r * scale;
    a.descreen_scale(i) = 0.69;
  }
}

}  // namespace

void kkirkwood() {
  SolvationAtoms& a = solvation_atoms;
  a.gk_mixing = 2.455;
  std::string set = "BONDI";
  for (const KeyRecord& r : key_records({"GKC", "GK-RADIUS"})) {
    if (r.keyword == "GKC") {
      double c = a.gk_mixing;
      RecordReader reader("KKIRKWOOD", r);
      if (reader.read(c) != 1 || !reader.accepted() || !record_read_whole("KKIRKWOOD", r, r.text, reader.position()))
        continue;
      if (c > 0.0) a.gk_mixing = c;
      else write_message(" KKIRKWOOD  --  GKC Value must be Positive; Line Ignored");
    } else {
      const std::string w =
          known_word("KKIRKWOOD", r, {"VDW", "MACROMODEL", "AMOEBA", "BONDI", "TOMASI"}, "Radius Set");
      if (!w.empty()) set = w;
    }
  }
  set_radii(set, 0.1, set == "TOMASI" ? 1.24 : set == "BONDI" ? 1.03 : 1.0);
  if (set == "MACROMODEL")
    for (int i = 1; i <= atom_table.atom_count; ++i)
      a.descreen_scale(i) = descreen_of_element(atom_properties.atomic_number(i));
}

namespace {

// Rounds a grid dimension up to the next number of the form 32 k + 1.
int multigrid_dimension(int n) {
  if (n <= 1) return 1;
  return 32 * ((n - 1 + 31) / 32) + 1;
}

}  // namespace

void kpoisson() {
  PbSettings& p = pb_settings;
  p.pb_equation = "LPBE";
  p.pb_solution = "MG-MANUAL";
  p.pb_boundary = "MDH";
  p.pb_charge_method = "SPL4";
  p.pb_surface_method = "SPL4";
  p.pb_pdie = 1.0, p.pb_sdie = 78.3, p.pb_srad = 1.4, p.pb_swin = 0.3, p.pb_sdens = 10.0, p.pb_smin = 3.0;
  p.pb_temperature = 298.0;
  p.pb_ion_count = 0;
  p.pb_ion_charge.fill(1);
  p.pb_ion_conc.fill(0.0);
  p.pb_ion_radius.fill(2.0);
  std::string set = "BONDI";

  // Mass centre and extent of the solute.
  const int n = atom_table.atom_count;
  const Array1<double>& rho = solvation_atoms.solvation_radius;
  const Array1<double>* xyz[3] = {&atom_table.x, &atom_table.y, &atom_table.z};
  double mass = 0.0;
  std::array<double, 3> centre{};
  for (int i = 1; i <= n; ++i) {
    const double m = atom_properties.atom_mass(i);
    mass += m;
    for (int d = 0; d < 3; ++d) centre[d] += m * (*xyz[d])(i);
  }
  std::array<double, 3> dev{};
  for (int d = 0; d < 3; ++d) {
    if (mass != 0.0) centre[d] /= mass;
    double lo = centre[d], hi = centre[d];
    for (int i = 1; i <= n; ++i) {
      lo = std::min(lo, (*xyz[d])(i)-rho(i));
      hi = std::max(hi, (*xyz[d])(i) + rho(i));
    }
    dev[d] = std::max(centre[d] - lo, hi - centre[d]);
    p.pb_dime[d] = static_cast<int>(4.0 * (3.0 + dev[d])) + 1;
  }
  p.pb_gcent = centre;

  for (const KeyRecord& r : key_records({"MG-AUTO", "MG-MANUAL", "APBS-GRID", "PB-RADIUS", "SDENS", "PDIE", "SDIE",
                                         "SRAD", "SWIN", "SMIN", "SRFM", "BCFL", "ION"})) {
    const std::string& k = r.keyword;
    RecordReader reader("KPOISSON", r);
    if (k == "MG-AUTO" || k == "MG-MANUAL") {
      // Switches without a value.
      LineValues values("KPOISSON", r.line, OnRefusal::stop_after_setup);
      values.end();
      if (!values.refused()) p.pb_solution = k;
    } else if (k == "APBS-GRID") {
      // Up to three sizes, x first: each replaces the automatic size of its
      // axis, and one of 32 or fewer points would be no multigrid at all.
      LineValues values("KPOISSON", r.line, OnRefusal::stop_after_setup);
      std::array<int, 3> g{};
      const ValueRange sizes = values_from(33);
      if (values.integer(g[0], sizes) && values.integer(g[1], sizes)) values.integer(g[2], sizes);
      values.end();
      if (values.refused()) continue;
      for (int d = 0; d < 3; ++d)
        if (g[d] > 32) p.pb_dime[d] = g[d];
    } else if (k == "PB-RADIUS") {
      const std::string w = known_word("KPOISSON", r, {"VDW", "MACROMODEL", "BONDI", "TOMASI"}, "Radius Set");
      if (!w.empty()) set = w;
    } else if (k == "SRFM") {
      const std::string w = known_word("KPOISSON", r, {"MOL", "SMOL", "SPL2", "SPL4"}, "Surface Method");
      if (!w.empty()) p.pb_surface_method = w;
    } else if (k == "BCFL") {
      const std::string w = known_word("KPOISSON", r, {"ZERO", "MDH", "SDH"}, "Boundary Condition");
      if (!w.empty()) p.pb_boundary = w;
    } else if (k == "ION") {
      // Charge, concentration and radius, each optional: an ion without
      // charge, a negative concentration or a negative radius is no species
      // of the solvent.
      LineValues values("KPOISSON", r.line, OnRefusal::stop_after_setup);
      int charge = 1;
      double conc = 0.0, radius = 2.0;
      if (values.integer(charge) && charge == 0)
        values.refuse("0", "out of Range", "Only Charges other than 0 are Allowed");
      if (values.real(conc, values_from(0.0))) values.real(radius, values_from(0.0));
      values.end();
      if (values.refused()) continue;
      if (p.pb_ion_count == 10) {
        write_message(" KPOISSON  --  Only 10 Ion Species are Allowed; Line Ignored");
        continue;
      }
      p.pb_ion_charge[p.pb_ion_count] = charge;
      p.pb_ion_conc[p.pb_ion_count] = conc;
      p.pb_ion_radius[p.pb_ion_count] = radius;
      ++p.pb_ion_count;
    } else {
      double v = 0.0;
      if (reader.read(v) != 1 || !reader.accepted()) continue;
      double& field = k == "SDENS" ? p.pb_sdens
                      : k == "PDIE" ? p.pb_pdie
                      : k == "SDIE" ? p.pb_sdie
                      : k == "SRAD" ? p.pb_srad
                      : k == "SWIN" ? p.pb_swin
                                    : p.pb_smin;
      field = v;
    }
  }

  // Grid points and spacing from the extent and the margin.
  std::array<double, 3> L{};
  double h = 0.0;
  for (int d = 0; d < 3; ++d) {
    L[d] = 2.0 * (dev[d] + p.pb_smin);
    const double hd = L[d] / p.pb_dime[d];
    h = d == 0 ? hd : std::min(h, hd);
  }
  double spacing = 0.0;
  for (int d = 0; d < 3; ++d) {
    int m = 33;
    while (L[d] > m * h) m += 32;
    m = std::min(m, 225);
    p.pb_dime[d] = m;
    spacing = std::max(spacing, L[d] / m);
  }
  p.pb_agrid.fill(spacing);
  if (p.pb_solution == "MG-AUTO") {
    p.pb_fgrid.fill(spacing);
    p.pb_fgcent = p.pb_gcent;
    p.pb_cgrid.fill(2.0 * spacing);
  }

  for (const KeyRecord& r : key_records({"DIME", "AGRID", "CGRID", "FGRID", "GCENT", "CGCENT", "FGCENT"})) {
    RecordReader reader("KPOISSON", r);
    if (r.keyword == "DIME") {
      std::array<int, 3> g{};
      if (reader.read(g[0], g[1], g[2]) == 3 && reader.accepted()) p.pb_dime = g;
      for (int& d : p.pb_dime) d = multigrid_dimension(d);
      continue;
    }
    std::array<double, 3> v{};
    if (reader.read(v[0], v[1], v[2]) != 3 || !reader.accepted()) continue;
    std::array<double, 3>& field = r.keyword == "AGRID"   ? p.pb_agrid
                                   : r.keyword == "CGRID"  ? p.pb_cgrid
                                   : r.keyword == "FGRID"  ? p.pb_fgrid
                                   : r.keyword == "GCENT"  ? p.pb_gcent
                                   : r.keyword == "CGCENT" ? p.pb_cgcent
                                                           : p.pb_fgcent;
    field = v;
  }

  set_radii(set, 0.0,
            set == "TOMASI" ? 1.47 : set == "BONDI" ? 1.21 : set == "MACROMODEL" ? 1.15 : 1.0);
  apbsinitial();
}

}  // namespace varnos
