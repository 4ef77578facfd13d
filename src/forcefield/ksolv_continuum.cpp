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
#include "frame/line_values.h"
#include "frame/text.h"
#include "system/atom_properties.h"
#include "system/atoms.h"

namespace varnos {

namespace {

// Reads the keywords of two continuum models and turns them into radii and settings. Each reader
// fills a struct of presets and copies a value into it only once its whole line is accepted.
// kkirkwood then sets the pair constant, radii and descreening factors. kpoisson stores the solver
// settings, derives a grid from the size of the solute, lets explicit grid keywords replace the
// derived values, sets the radii and hands over to the solver. Both share set_radii, which writes
// to solvation_atoms.
double vdw_radius_of_class(int atom) {
  const int c = atom_properties.atom_class(atom);
  // An atom without a class has no table entry and gets a radius of 2.0.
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
    // The scale comes last, so it also multiplies the VDW shift and the Tomasi correction: a table
    // radius of 2.1 less 0.1, scaled by 1.03, would give 2.06.
    a.solvation_radius(i) = r * scale;
    // One factor for every set; kkirkwood replaces it afterwards for MACROMODEL.
    a.descreen_scale(i) = 0.69;
  }
}

}  // namespace

KirkwoodKeywords read_kirkwood_keywords() {
  KirkwoodKeywords k;
  for (const KeyRecord& r : key_records({"GKC", "GK-RADIUS"})) {
    LineValues values("KKIRKWOOD", r.line, OnRefusal::stop_after_setup);
    if (r.keyword == "GKC") {
      // Read into a local copy, so a refused line leaves the value of an earlier accepted line or
      // the preset.
      double c = k.gk_mixing;
      values.real(c, values_above(0.0), Presence::required);
      values.end();
      if (!values.refused()) k.gk_mixing = c;
    } else {
      const std::string w =
          leading_word(values, {"VDW", "MACROMODEL", "AMOEBA", "BONDI", "TOMASI"}, "Radius Set", Presence::required);
      values.end();
      if (!values.refused()) k.radius_set = w;
    }
  }
  return k;
}

void kkirkwood() {
  SolvationAtoms& a = solvation_atoms;
  const KirkwoodKeywords k = read_kirkwood_keywords();
  a.gk_mixing = k.gk_mixing;
  const std::string& set = k.radius_set;
  // The shift of 0.1 affects only the VDW set; VDW, MACROMODEL and AMOEBA radii stay unscaled.
  set_radii(set, 0.1, set == "TOMASI" ? 1.24 : set == "BONDI" ? 1.03 : 1.0);
  // Has to follow set_radii, which has just written 0.69 for every atom.
  if (set == "MACROMODEL")
    for (int i = 1; i <= atom_table.atom_count; ++i)
      a.descreen_scale(i) = descreen_of_element(atom_properties.atomic_number(i));
}

namespace {

// Rounds a grid dimension up to the next number of the form 32 k + 1.
int multigrid_dimension(int n) {
  // Adding 31 before the integer division rounds up: 33 stays 33, 34 becomes 65, and 2 becomes 33.
  // Sizes of 1 or less all give 1.
  if (n <= 1) return 1;
  return 32 * ((n - 1 + 31) / 32) + 1;
}

}  // namespace

PoissonKeywords read_poisson_keywords() {
  PoissonKeywords k;
  for (const KeyRecord& r : key_records({"MG-AUTO", "MG-MANUAL", "APBS-GRID", "PB-RADIUS", "SDENS", "PDIE", "SDIE",
                                         "SRAD", "SWIN", "SMIN", "SRFM", "BCFL", "ION", "DIME", "AGRID", "CGRID",
                                         "FGRID", "GCENT", "CGCENT", "FGCENT"})) {
    const std::string& key = r.keyword;
    LineValues values("KPOISSON", r.line, OnRefusal::stop_after_setup);
    if (key == "MG-AUTO" || key == "MG-MANUAL") {
      // Switches without a value.
      values.end();
      if (!values.refused()) k.solution = key;
    } else if (key == "APBS-GRID") {
      // Up to three sizes, x first: each replaces the automatic size of its
      // axis, and one of 32 or fewer points would be no multigrid at all.
      std::array<int, 3> g{};
      const ValueRange sizes = values_from(33);
      // A later size is read only if the one before it was. A line with 65 alone sets x to 65 and
      // leaves y and z at 0, which the loop below passes over.
      if (values.integer(g[0], sizes, Presence::required) && values.integer(g[1], sizes)) values.integer(g[2], sizes);
      values.end();
      if (values.refused()) continue;
      for (int d = 0; d < 3; ++d)
        if (g[d] > 32) k.grid_sizes[d] = g[d];
    } else if (key == "PB-RADIUS" || key == "SRFM" || key == "BCFL") {
      // Three word keywords share one path: the key picks both the field to fill and the list of
      // words allowed.
      std::string& field = key == "PB-RADIUS" ? k.radius_set : key == "SRFM" ? k.surface_method : k.boundary;
      const std::string w =
          key == "PB-RADIUS" ? leading_word(values, {"VDW", "MACROMODEL", "BONDI", "TOMASI"}, "Radius Set",
                                            Presence::required)
          : key == "SRFM"    ? leading_word(values, {"MOL", "SMOL", "SPL2", "SPL4"}, "Surface Method", Presence::required)
                             : leading_word(values, {"ZERO", "MDH", "SDH"}, "Boundary Condition", Presence::required);
      values.end();
      if (!values.refused()) field = w;
    } else if (key == "ION") {
      // Charge, concentration and radius, each optional: an ion without
      // charge, a negative concentration or a negative radius is no species
      // of the solvent.
      PoissonKeywords::Ion ion{1, 0.0, 2.0};
      if (values.integer(ion.charge) && ion.charge == 0)
        values.refuse(values.written(), "out of Range", "Only Charges other than 0 are Allowed");
      if (values.real(ion.concentration, values_from(0.0))) values.real(ion.radius, values_from(0.0));
      values.end();
      // The solver holds as many species as the settings have places.
      const std::size_t places = pb_settings.pb_ion_charge.size();
      // Checked only when the line is otherwise good. The limit also keeps the index in kpoisson,
      // which counts up once for each stored ion, within pb_ion_charge.
      if (!values.refused() && k.ions.size() == places)
        values.refuse(values.values_text(), "is One Species too Many",
                      "Only " + std::to_string(places) + " Ion Species are Allowed");
      if (!values.refused()) k.ions.push_back(ion);
    } else if (key == "DIME") {
      // Three sizes, stored only together.
      std::array<int, 3> g{};
      // Stops at the first value that fails, and the refusal then keeps the partly filled array
      // out of k.
      for (int& v : g)
        if (!values.integer(v, {}, Presence::required)) break;
      values.end();
      if (!values.refused()) k.dime = g;
    } else if (key == "SDENS" || key == "PDIE" || key == "SDIE" || key == "SRAD" || key == "SWIN" || key == "SMIN") {
      // Binds to the field of this keyword, so one read serves all six; v starts from the current
      // value.
      double& field = key == "SDENS" ? k.sdens
                      : key == "PDIE" ? k.pdie
                      : key == "SDIE" ? k.sdie
                      : key == "SRAD" ? k.srad
                      : key == "SWIN" ? k.swin
                                      : k.smin;
      double v = field;
      values.real(v, {}, Presence::required);
      values.end();
      if (!values.refused()) field = v;
    } else {
      // A grid spacing or centre: three values, stored only together.
      std::array<double, 3> v{};
      for (double& x : v)
        if (!values.real(x, {}, Presence::required)) break;
      values.end();
      if (values.refused()) continue;
      // An empty optional tells kpoisson to keep its derived value, so a given 0.0 still counts as
      // given.
      std::optional<std::array<double, 3>>& field = key == "AGRID"   ? k.agrid
                                                    : key == "CGRID"  ? k.cgrid
                                                    : key == "FGRID"  ? k.fgrid
                                                    : key == "GCENT"  ? k.gcent
                                                    : key == "CGCENT" ? k.cgcent
                                                                      : k.fgcent;
      field = v;
    }
  }
  return k;
}

void kpoisson() {
  const PoissonKeywords k = read_poisson_keywords();
  PbSettings& p = pb_settings;
  p.pb_equation = "LPBE";
  p.pb_solution = k.solution;
  p.pb_boundary = k.boundary;
  p.pb_charge_method = "SPL4";
  p.pb_surface_method = k.surface_method;
  p.pb_pdie = k.pdie, p.pb_sdie = k.sdie, p.pb_srad = k.srad, p.pb_swin = k.swin, p.pb_sdens = k.sdens,
  p.pb_smin = k.smin;
  p.pb_temperature = 298.0;
  p.pb_ion_count = 0;
  // Resets every place before the ions are copied in, so places beyond pb_ion_count hold no
  // species of an earlier set-up.
  p.pb_ion_charge.fill(1);
  p.pb_ion_conc.fill(0.0);
  p.pb_ion_radius.fill(2.0);
  for (const PoissonKeywords::Ion& ion : k.ions) {
    p.pb_ion_charge[p.pb_ion_count] = ion.charge;
    p.pb_ion_conc[p.pb_ion_count] = ion.concentration;
    p.pb_ion_radius[p.pb_ion_count] = ion.radius;
    ++p.pb_ion_count;
  }

  // Mass centre and extent of the solute.
  const int n = atom_table.atom_count;
  const Array1<double>& rho = solvation_atoms.solvation_radius;
  // Pointers to the three coordinate arrays let one loop over d handle all axes.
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
    // Skipped for a total mass of 0, which would divide by zero; with no atoms the centre stays at
    // the origin.
    if (mass != 0.0) centre[d] /= mass;
    double lo = centre[d], hi = centre[d];
    for (int i = 1; i <= n; ++i) {
      lo = std::min(lo, (*xyz[d])(i)-rho(i));
      hi = std::max(hi, (*xyz[d])(i) + rho(i));
    }
    // The box is centred on the mass centre, so the longer side counts: reaching 5 one way and 8
    // the other gives 8.
    dev[d] = std::max(centre[d] - lo, hi - centre[d]);
    // First estimate of the points, used below only to find a spacing: an extent of 8 gives 4 * 11
    // + 1 = 45.
    p.pb_dime[d] = k.grid_sizes[d] != 0 ? k.grid_sizes[d] : static_cast<int>(4.0 * (3.0 + dev[d])) + 1;
  }
  p.pb_gcent = centre;

  // Grid points and spacing from the extent and the margin.
  std::array<double, 3> L{};
  double h = 0.0;
  for (int d = 0; d < 3; ++d) {
    L[d] = 2.0 * (dev[d] + p.pb_smin);
    const double hd = L[d] / p.pb_dime[d];
    // The finest spacing of the three axes sets the point count of all of them.
    h = d == 0 ? hd : std::min(h, hd);
  }
  double spacing = 0.0;
  for (int d = 0; d < 3; ++d) {
    // Grows in steps of 32 to keep the form 32 k + 1. With L = 22 and h = 22 / 45, 33 points span
    // about 16.1, too few, and 65 span about 31.8, so m is 65.
    int m = 33;
    while (L[d] > m * h) m += 32;
    // The cap, itself 32 * 7 + 1, limits the grid; a larger solute gets a coarser spacing instead
    // of more points.
    m = std::min(m, 225);
    p.pb_dime[d] = m;
    // Taking the widest spacing lets one value serve all axes, since m times it is at least L on
    // each.
    spacing = std::max(spacing, L[d] / m);
  }
  p.pb_agrid.fill(spacing);
  if (p.pb_solution == "MG-AUTO") {
    // The fine grid takes the derived spacing and the coarse grid twice that.
    p.pb_fgrid.fill(spacing);
    p.pb_fgcent = p.pb_gcent;
    p.pb_cgrid.fill(2.0 * spacing);
  }

  // The sizes, spacings and centres given replace those of the extent.
  if (k.dime) {
    p.pb_dime = *k.dime;
    // Given sizes are rounded up to the multigrid form, so 100 becomes 129.
    for (int& d : p.pb_dime) d = multigrid_dimension(d);
  }
  if (k.agrid) p.pb_agrid = *k.agrid;
  if (k.cgrid) p.pb_cgrid = *k.cgrid;
  if (k.fgrid) p.pb_fgrid = *k.fgrid;
  if (k.gcent) p.pb_gcent = *k.gcent;
  if (k.cgcent) p.pb_cgcent = *k.cgcent;
  if (k.fgcent) p.pb_fgcent = *k.fgcent;

  const std::string& set = k.radius_set;
  // Unlike the Kirkwood set-up there is no VDW shift, and the scales are larger: a Bondi radius of
  // 2.0 becomes 2.42.
  set_radii(set, 0.0,
            set == "TOMASI" ? 1.47 : set == "BONDI" ? 1.21 : set == "MACROMODEL" ? 1.15 : 1.0);
  // Comes last because the settings and radii must be complete before the solver takes over.
  apbsinitial();
}

}  // namespace varnos
