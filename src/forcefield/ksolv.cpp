// Choice of the implicit-solvation model and the set-up of the surface-area,
// nonpolar (cavity and dispersion) and hydrophobic parameters; the Born,
// Kirkwood and Poisson-Boltzmann set-ups follow in their own files.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "forcefield/assignment_frame.h"
#include "forcefield/ksolv_setup.h"
#include "forcefield/mechanic.h"
#include "forcefield/param_tables.h"
#include "forcefield/solvation_tables.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/line_values.h"
#include "frame/run_control.h"
#include "frame/text.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/nonbonded_sites.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos {

namespace {

// One row ties the word looked for in a SOLVATE value to the name stored as the solvation type.
// The two differ only for GBSA, which is run as STILL.
struct ModelWord {
  const char* value;  // the value begins with this word
  const char* model;
  // Copied to born_radii_term by ksolv; only models with true here get a default Born-radius
  // method.
  bool born;
};
// A longer word comes before the word that is its prefix.
constexpr ModelWord kModels[] = {
    {"ASP", "ASP", false},         {"SASA", "SASA", false},       {"GBSA", "STILL", true},
    {"ONION", "ONION", true},      {"STILL", "STILL", true},      {"HCT", "HCT", true},
    {"OBC", "OBC", true},          {"ACE", "ACE", true},          {"GB-HPMF", "GB-HPMF", true},
    {"GK-HPMF", "GK-HPMF", true},  {"GK", "GK", true},            {"PB-HPMF", "PB-HPMF", false},
    {"PB", "PB", false},
};
// No word here is the beginning of another, so their order does not affect the match in
// leading_word.
const std::vector<std::string_view> kBornMethods = {"ONION", "STILL", "HCT", "OBC", "ACE", "GRYCUK", "PERFECT"};

// Keeps the order of kModels, on which the prefix match in leading_word depends. The views point
// at string literals, so they outlive the call.
std::vector<std::string_view> model_words() {
  std::vector<std::string_view> words;
  for (const ModelWord& m : kModels) words.push_back(m.value);
  return words;
}

int element(int atom) { return atom_properties.atomic_number(atom); }

// Looks at directly bonded atoms only; an atom without neighbours gives false.
bool has_neighbor_element(int atom, int z) {
  for (int k = 1; k <= connectivity.count_12(atom); ++k)
    if (element(connectivity.list_12(k, atom)) == z) return true;
  return false;
}

// An oxygen with one neighbour, a carbon, and a 1-3 oxygen with one neighbour.
bool carboxylate_oxygen(int i) {
  if (connectivity.count_12(i) != 1 || element(connectivity.list_12(1, i)) != 6) return false;
  // Atom i has a single neighbour, the carbon, so its 1-3 atoms all sit on that carbon. In a COO
  // group each oxygen finds the other; in COOH the bare oxygen finds only one with two neighbours,
  // and the result is false.
  for (int k = 1; k <= connectivity.count_13(i); ++k) {
    const int m = connectivity.list_13(k, i);
    if (element(m) == 8 && connectivity.count_12(m) == 1) return true;
  }
  return false;
}

// Dispersion integral of an atom (radius r, well depth eps, dispersion radius
// R) against one water site.
double water_site_dispersion(double eps, double r, double R, double sqrt_es, double four_es, double rs2, double rs3) {
  // The arguments of one site must agree: four_es is four times the square of sqrt_es, and rs2 and
  // rs3 are the square and cube of one radius. With eps equal to the site's own depth emix is that
  // depth, and with r equal to the site's radius rmix is 2r.
  const double se = std::sqrt(eps);
  const double emix = four_es * eps / ((sqrt_es + se) * (sqrt_es + se));
  const double rmix = 2.0 * (rs3 + r * r * r) / (rs2 + r * r);
  const double rmix3 = rmix * rmix * rmix;
  const double rmix7 = rmix3 * rmix3 * rmix;
  const double R3 = R * R * R;
  // Below rmix the well counts as flat at -emix from R to rmix, and the tail beyond rmix is added
  // as a fixed term. The two branches meet at R = rmix: there the lower formula has 2 - 11 = -9,
  // and 6.28319 * 9 / 11 = 5.14079, the tail factor used here.
  if (R < rmix) return -4.1887902047863905 * emix * (rmix3 - R3) - 5.14078797860148 * emix * rmix3;
  const double R7 = R3 * R3 * R;
  const double R11 = R7 * R3 * R;
  return 6.283185307179586 * emix * rmix7 * (2.0 * rmix7 - 11.0 * R7) / (11.0 * R11);
}

}  // namespace

// Returns the matching entry of words, not the text as written, so GK-HPMF2 comes back as GK-HPMF.
// An empty result means either no value or a refused one; callers tell them apart with
// values.refused().
std::string leading_word(LineValues& values, const std::vector<std::string_view>& words, std::string_view what,
                         Presence presence) {
  // "Only Words Beginning with ASP, SASA, ... and PB are Allowed"
  std::string allowed = words_statement(words);
  // Position 5 is just after "Only ", so the insertion relies on words_statement beginning with
  // that word.
  allowed.insert(5, "Words Beginning with ");
  std::string v;
  if (!values.word(v)) {
    if (!values.refused() && presence == Presence::required) values.refuse_missing(allowed);
    return {};
  }
  // The first match wins. A value shorter than the entry cannot match it: GB is refused rather
  // than taken as GBSA.
  for (const std::string_view w : words)
    if (v.compare(0, w.size(), w) == 0) return std::string(w);
  values.refuse(values.written(), "is an Unknown " + std::string(what), allowed);
  return {};
}

// Works in two stages: the records are read into local values, then, if the solvation term is on,
// these go into solvation_settings and the set-ups of the chosen model run. The set-ups take the
// model and array sizes from the shared structures, so both must be in place before the first of
// them is called.
void ksolv() {
  // Keyword-file records, read and checked whatever the switch: the model,
  // the Born-radius method, the dielectric offset and the radii of atom
  // types, then the keywords of every model's own set-up.
  const ModelWord* model = nullptr;  // of the last SOLVATE line; none for a bare SOLVATE
  // Kept apart from model because a null model stands both for no SOLVATE record and for a bare
  // one.
  bool solvate = false;
  std::string born_method;
  double dielectric_offset = 0.09;
  SolvationAtoms& a = solvation_atoms;
  // Filled with zeros only when not yet allocated, so radii already in the table survive and GKR
  // records replace single entries.
  if (!a.type_solvation_radius.allocated()) a.type_solvation_radius.assign(SOLV_MAXTYPE, 0.0);
  AdditionalListing listing(" Additional Implicit Solvation Parameters:", fmt::X(5) + "Atom Type" + fmt::X(10) + "Radius");
  // The last branch below takes whatever is not named before it, so a keyword added to this list
  // needs its own branch or it is read as GKR.
  for (const KeyRecord& r : key_records({"SOLVATE", "BORN-RADIUS", "DIELECTRIC-OFFSET", "GKR"})) {
    LineValues values("KSOLV", r.line, OnRefusal::stop_after_setup);
    if (r.keyword == "SOLVATE") {
      // A bare SOLVATE selects "ASP"; a word that names no model, or a value
      // after the model, stops the set-up rather than running another model.
      static const std::vector<std::string_view> words = model_words();
      const std::string w = leading_word(values, words, "Solvation Model", Presence::optional);
      values.end();
      if (values.refused()) continue;
      solvate = true;
      // Clears the choice of an earlier line: SOLVATE GK followed by a bare SOLVATE ends as ASP. A
      // refused line has already been skipped and changes nothing.
      model = nullptr;
      for (const ModelWord& m : kModels)
        if (w == m.value) model = &m;
    } else if (r.keyword == "BORN-RADIUS") {
      const std::string w = leading_word(values, kBornMethods, "Born Radius Method", Presence::required);
      values.end();
      if (!values.refused()) born_method = w;
    } else if (r.keyword == "DIELECTRIC-OFFSET") {
      double d = dielectric_offset;
      values.real(d, {}, Presence::required);
      values.end();
      // The sign is dropped, so -0.09 and 0.09 give the same offset.
      if (!values.refused()) dielectric_offset = std::abs(d);
    } else {  // GKR: an atom type of the table and its radius
      int k = 0;
      double radius = 0.0;
      values.integer(k, values_between(1, SOLV_MAXTYPE).named("Atom Types"), Presence::required);
      values.real(radius, values_from(0.0).named("Radii"), Presence::required);
      values.end();
      if (values.refused()) continue;
      a.type_solvation_radius(k) = radius;
      listing.line(fmt::X(4) + fmt::I(k, 6) + fmt::X(8) + fmt::F(a.type_solvation_radius(k), 12, 4));
    }
  }
  read_kirkwood_keywords();
  // The returned values are not used here; knonpolar reads the records again. This call checks
  // them even when the chosen model has no nonpolar part.
  read_nonpolar_keywords();
  read_poisson_keywords();

  // The model, for the solvation term.
  if (!term_switches.solvateterm) return;
  SolvationSettings& s = solvation_settings;
  // Without an accepted SOLVATE record the term is switched off here, which also skips the radius
  // check at the end.
  term_switches.solvateterm = solvate;
  term_switches.born_radii_term = model != nullptr && model->born;
  s.solvation_type = !solvate ? "" : model != nullptr ? model->model : "ASP";
  s.born_radius_type = born_method;
  s.dielectric_offset = dielectric_offset;
  a.resize(atom_table.atom_count);

  // Default Born-radius method of the model.
  if (term_switches.born_radii_term && s.born_radius_type.empty()) {
    // ONION, STILL, HCT, OBC and ACE are names of both a model and a method, so the model name
    // serves as it is; the two lines below replace the names that are not methods.
    s.born_radius_type = s.solvation_type;
    if (s.solvation_type == "GB-HPMF") s.born_radius_type = "STILL";
    if (s.solvation_type == "GK" || s.solvation_type == "GK-HPMF") s.born_radius_type = "GRYCUK";
  }
  if (s.born_radius_type == "PERFECT") kpoisson();

  const std::string& t = s.solvation_type;
  if (t == "ASP" || t == "SASA") {
    ksurfarea();
  } else if (t == "GB-HPMF") {
    kborn();
    khydrophobic();
  } else if (t == "GK-HPMF") {
    kkirkwood();
    kbornmethod();
    khydrophobic();
  } else if (t == "GK") {
    kkirkwood();
    kbornmethod();
    knonpolar();
  } else if (t == "PB-HPMF") {
    kpoisson();
    khydrophobic();
  } else if (t == "PB") {
    kpoisson();
    knonpolar();
  } else {
    // Reached by STILL, ONION, HCT, OBC and ACE, and also when no SOLVATE record was accepted.
    kborn();
  }
  if (term_switches.solvateterm) check_solvation_radii();
}

NonpolarKeywords read_nonpolar_keywords() {
  NonpolarKeywords k;
  for (const KeyRecord& r : key_records({"SOLVENT-PRESSURE", "SURFACE-TENSION"})) {
    LineValues values("KNONPOLAR", r.line, OnRefusal::stop_after_setup);
    // A negative pressure turns the cavity switching distances negative.
    const bool pressure = r.keyword == "SOLVENT-PRESSURE";
    // Starts from the value held so far; of several accepted records of a keyword the last one
    // counts.
    double v = pressure ? k.solvent_pressure : k.surface_tension;
    values.real(v, pressure ? values_from(0.0) : ValueRange{}, Presence::required);
    values.end();
    if (!values.refused()) (pressure ? k.solvent_pressure : k.surface_tension) = v;
  }
  return k;
}

// Sets the cavity switching distances from pressure and tension, then each atom's cavity radius,
// dispersion radius and dispersion coefficient. The per-atom arrays must already have been sized
// by ksolv.
void knonpolar() {
  SolvationSettings& s = solvation_settings;
  const NonpolarKeywords k = read_nonpolar_keywords();
  s.solvent_pressure = k.solvent_pressure;
  s.surface_tension = k.surface_tension;
  // A zero pressure gives infinite switching distances: kept, with a warning.
  if (s.solvent_pressure == 0.0)
    write_message(" KNONPOLAR  --  Zero Solvent Pressure gives Infinite Cavity Switching Distances");
  // The radius at which pressure times volume equals tension times area for a sphere. A pressure
  // of 0.03 and a tension of 0.1 give d = 10, hence tapers at 6.5 and cutoffs at 13.5 and 13.9.
  const double d = (3.0 / s.solvent_pressure) * s.surface_tension;
  s.gkv_taper = d - 3.5;
  s.gkv_cutoff = d + 3.5;
  s.gksa_cutoff = d + 3.9;
  s.gksa_taper = d - 3.5;

  SolvationAtoms& a = solvation_atoms;
  const int n = atom_table.atom_count;
  for (int i = 1; i <= n; ++i) {
    a.solvation_asp(i) = s.surface_tension;
    // Class 0 has no van der Waals entry; such an atom gets radius 0 and depth 0, and so a zero
    // dispersion coefficient.
    const int c = atom_properties.atom_class(i);
    const double r = c > 0 ? prm_vdw_types.prm_vdw_radius(c) : 0.0;
    const double eps = c > 0 ? prm_vdw_types.prm_vdw_epsilon(c) : 0.0;
    const double R = r + 0.26;
    a.cavity_radius(i) = r;
    a.dispersion_radius(i) = R;
    double C = 0.0;
    // The integral takes the root of eps and can divide by a power of R, so both must be positive.
    if (R > 0.0 && eps > 0.0) {
      const double dh = water_site_dispersion(eps, r, R, 0.1161895003862225, 0.054, 1.7622562499999996,
                                              2.3393951718749997);
      const double dox = water_site_dispersion(eps, r, R, 0.33166247903553997, 0.44, 2.8985062499999996,
                                               4.934706890624999);
      C = 2.0 * dh + dox;
    }
    a.dispersion_coeff(i) = C;
  }
  for (int i = 1; i <= n; ++i) a.dispersion_coeff(i) *= 0.033428;
}

// Chooses radius and surface parameter from the element and its bonding, with separate values for
// SASA and ASP. Elements without a case, hydrogen among them, get zero for both, as does chlorine
// under ASP.
void ksurfarea() {
  const bool sasa = solvation_settings.solvation_type == "SASA";
  SolvationAtoms& a = solvation_atoms;
  for (int i = 1; i <= atom_table.atom_count; ++i) {
    const int c = connectivity.count_12(i);
    double rad = 0.0, asp = 0.0;
    switch (element(i)) {
      case 6:
        if (!sasa) {
          rad = 1.9, asp = 0.004;
        } else if (c == 3) {
          rad = 1.75, asp = -0.008;
          // The comma makes both assignments one statement under the if; a semicolon in its place
          // would set asp for every three-neighbour carbon.
          if (has_neighbor_element(i, 8)) rad = 1.55, asp = 0.427;
        } else {
          rad = 2.0, asp = 0.008;
        }
        break;
      case 7:
        if (!sasa) rad = 1.7, asp = c == 4 ? -0.169 : -0.113;
        else rad = 1.55, asp = c == 4 ? -1.212 : -0.132;
        break;
      case 8:
        rad = 1.4;
        if (!sasa) {
          asp = carboxylate_oxygen(i) ? -0.166 : -0.113;
          if (has_neighbor_element(i, 15)) asp = -0.14;
        } else {
          asp = c == 1 ? (carboxylate_oxygen(i) ? -0.77 : -0.038) : c == 2 ? -0.172 : 0.0;
          // Comes last so that phosphorus overrides the choice by neighbour count: a one-neighbour
          // oxygen on phosphorus goes from -0.038 to -0.717.
          if (has_neighbor_element(i, 15)) asp = -0.717;
        }
        break;
      case 15:
        if (!sasa) rad = 1.9, asp = -0.14;
        else rad = 2.1, asp = 0.0;
        break;
      case 16:
        if (!sasa) rad = 1.8, asp = -0.017;
        else rad = 2.0, asp = -0.021;
        break;
      case 17:
        if (sasa) rad = 2.0, asp = 0.012;
        break;
      default: break;
    }
    a.solvation_radius(i) = rad;
    a.solvation_asp(i) = asp;
  }
}

// Lists the carbons that take part in hpmf_atom, positions 1 to hpmf_count. Weights are stored by
// atom number, not by list position, and are set only for listed atoms.
void khydrophobic() {
  SolvationAtoms& a = solvation_atoms;
  a.hpmf_count = 0;
  const int n = atom_table.atom_count;
  constexpr double base = 0.0029114926119632872;
  for (int i = 1; i <= n; ++i) {
    if (element(i) != 6) continue;
    const int c = connectivity.count_12(i);
    int h = 0;
    for (int k = 1; k <= c; ++k) h += element(connectivity.list_12(k, i)) == 1;
    // Leaves out carbons with fewer than three neighbours and three-neighbour carbons bonded to
    // oxygen, such as carbonyl carbons.
    if (c < 3 || (c == 3 && has_neighbor_element(i, 8))) continue;
    double w = base;
    if (c == 3) {
      // The literal is base * 1.073 written out, and the one for two hydrogens below is base *
      // 1.045; neither follows a change of base.
      w = h == 0 ? base * 1.554 : h == 1 ? 0.003124031572636607 : base * 1.0;
    } else if (c == 4) {
      // A methyl carbon has h = 3 and gets 0.88 * 0.0029115 = 0.0025621; no hydrogens or four
      // leave base unchanged.
      w = h == 1 ? base * 1.276 : h == 2 ? 0.0030425097795016348 : h == 3 ? base * 0.88 : base * 1.0;
    }
    a.hpmf_atom(++a.hpmf_count) = i;
    a.hpmf_weight(i) = w;
  }
  // Radii are set for every atom, not just the listed carbons; oxygen takes 1.5 in place of its
  // bondi_radius value.
  for (int i = 1; i <= n; ++i) {
    const int z = element(i);
    a.hpmf_radius(i) = z == 8 ? 1.5 : bondi_radius(z);
  }
}

}  // namespace varnos
