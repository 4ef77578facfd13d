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

struct ModelWord {
  const char* value;  // the value begins with this word
  const char* model;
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
const std::vector<std::string_view> kBornMethods = {"ONION", "STILL", "HCT", "OBC", "ACE", "GRYCUK", "PERFECT"};

std::vector<std::string_view> model_words() {
  std::vector<std::string_view> words;
  for (const ModelWord& m : kModels) words.push_back(m.value);
  return words;
}

int element(int atom) { return atom_properties.atomic_number(atom); }

bool has_neighbor_element(int atom, int z) {
  for (int k = 1; k <= connectivity.count_12(atom); ++k)
    if (element(connectivity.list_12(k, atom)) == z) return true;
  return false;
}

// An oxygen with one neighbour, a carbon, and a 1-3 oxygen with one neighbour.
bool carboxylate_oxygen(int i) {
  if (connectivity.count_12(i) != 1 || element(connectivity.list_12(1, i)) != 6) return false;
  for (int k = 1; k <= connectivity.count_13(i); ++k) {
    const int m = connectivity.list_13(k, i);
    if (element(m) == 8 && connectivity.count_12(m) == 1) return true;
  }
  return false;
}

// Dispersion integral of an atom (radius r, well depth eps, dispersion radius
// R) against one water site.
double water_site_dispersion(double eps, double r, double R, double sqrt_es, double four_es, double rs2, double rs3) {
  const double se = std::sqrt(eps);
  const double emix = four_es * eps / ((sqrt_es + se) * (sqrt_es + se));
  const double rmix = 2.0 * (rs3 + r * r * r) / (rs2 + r * r);
  const double rmix3 = rmix * rmix * rmix;
  const double rmix7 = rmix3 * rmix3 * rmix;
  const double R3 = R * R * R;
  if (R < rmix) return -4.1887902047863905 * emix * (rmix3 - R3) - 5.14078797860148 * emix * rmix3;
  const double R7 = R3 * R3 * R;
  const double R11 = R7 * R3 * R;
  return 6.283185307179586 * emix * rmix7 * (2.0 * rmix7 - 11.0 * R7) / (11.0 * R11);
}

}  // namespace

std::optional<std::string> record_word(std::string_view routine, const KeyRecord& r,
                                       const std::vector<std::string_view>& words, const std::string& what,
                                       bool optional) {
  LineValues values(routine, r.line, OnRefusal::stop_after_setup);
  std::string v;
  values.word(v);
  if (values.refused()) return std::nullopt;  // an unclosed quote
  for (const std::string_view w : words) {
    if (v.size() < w.size() || v.compare(0, w.size(), w) != 0) continue;
    values.end();
    if (values.refused()) return std::nullopt;
    return std::string(w);
  }
  if (v.empty() && optional) {
    values.end();  // an empty value before a second one
    if (values.refused()) return std::nullopt;
    return std::string();
  }
  reject_key_record(routine, r, v.empty() ? "No " + what : "Unknown " + what + " " + v);
  return std::nullopt;
}

void ksolv() {
  SolvationSettings& s = solvation_settings;
  term_switches.solvateterm = false;
  term_switches.born_radii_term = false;
  s.solvation_type.clear();
  s.born_radius_type.clear();
  s.dielectric_offset = 0.09;
  solvation_atoms.resize(atom_table.atom_count);

  AdditionalListing listing(" Additional Implicit Solvation Parameters:", fmt::X(5) + "Atom Type" + fmt::X(10) + "Radius");
  for (const KeyRecord& r : key_records({"SOLVATE", "BORN-RADIUS", "DIELECTRIC-OFFSET", "GKR"})) {
    if (r.keyword == "SOLVATE") {
      // A bare SOLVATE selects "ASP"; a word that names no model, or a value
      // after the model, stops the set-up rather than running another model.
      static const std::vector<std::string_view> words = model_words();
      const std::optional<std::string> v = record_word("KSOLV", r, words, "Solvation Model", true);
      if (!v) continue;
      const ModelWord* model = nullptr;
      for (const ModelWord& m : kModels)
        if (*v == m.value) model = &m;
      term_switches.solvateterm = true;
      term_switches.born_radii_term = model != nullptr && model->born;
      s.solvation_type = model != nullptr ? model->model : "ASP";
    } else if (r.keyword == "BORN-RADIUS") {
      const std::optional<std::string> method = record_word("KSOLV", r, kBornMethods, "Born Radius Method");
      if (method) s.born_radius_type = *method;
    } else if (r.keyword == "DIELECTRIC-OFFSET") {
      double d = 0.0;
      RecordReader reader("KSOLV", r);
      if (reader.read(d) == 1 && reader.accepted()) s.dielectric_offset = std::abs(d);
    } else {  // GKR
      int k = 0;
      double radius = 0.0;
      RecordReader reader("KSOLV", r);
      reader.read(k, radius);
      if (!reader.accepted()) continue;
      if (k > SOLV_MAXTYPE) {
        keyword_line_message("KSOLV", r.line, "out of Range",
                             "Only Atom Types through " + std::to_string(SOLV_MAXTYPE) + " are Allowed");
        mark_input_refused();
      } else if (k >= 1) {
        solvation_atoms.type_solvation_radius(k) = std::max(0.0, radius);
        listing.line(fmt::X(4) + fmt::I(k, 6) + fmt::X(8) + fmt::F(solvation_atoms.type_solvation_radius(k), 12, 4));
      }
    }
  }

  // Default Born-radius method of the model.
  if (term_switches.born_radii_term && s.born_radius_type.empty()) {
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
    kborn();
  }
  if (term_switches.solvateterm) check_solvation_radii();
}

void knonpolar() {
  SolvationSettings& s = solvation_settings;
  s.solvent_pressure = 0.0327;
  s.surface_tension = 0.08;
  for (const KeyRecord& r : key_records({"SOLVENT-PRESSURE", "SURFACE-TENSION"})) {
    double v = 0.0;
    RecordReader reader("KNONPOLAR", r);
    if (reader.read(v) != 1 || !reader.accepted() || !record_read_whole("KNONPOLAR", r, r.text, reader.position()))
      continue;
    // A negative pressure turns the cavity switching distances negative.
    if (r.keyword == "SOLVENT-PRESSURE" && v < 0.0) {
      reject_key_record("KNONPOLAR", r, "Negative Solvent Pressure " + field_after(r.text, 0));
      continue;
    }
    (r.keyword == "SOLVENT-PRESSURE" ? s.solvent_pressure : s.surface_tension) = v;
  }
  // A zero pressure gives infinite switching distances: kept, with a warning.
  if (s.solvent_pressure == 0.0)
    write_message(" KNONPOLAR  --  Zero Solvent Pressure gives Infinite Cavity Switching Distances");
  const double d = (3.0 / s.solvent_pressure) * s.surface_tension;
  s.gkv_taper = d - 3.5;
  s.gkv_cutoff = d + 3.5;
  s.gksa_cutoff = d + 3.9;
  s.gksa_taper = d - 3.5;

  SolvationAtoms& a = solvation_atoms;
  const int n = atom_table.atom_count;
  for (int i = 1; i <= n; ++i) {
    a.solvation_asp(i) = s.surface_tension;
    const int c = atom_properties.atom_class(i);
    const double r = c > 0 ? prm_vdw_types.prm_vdw_radius(c) : 0.0;
    const double eps = c > 0 ? prm_vdw_types.prm_vdw_epsilon(c) : 0.0;
    const double R = r + 0.26;
    a.cavity_radius(i) = r;
    a.dispersion_radius(i) = R;
    double C = 0.0;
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
    if (c < 3 || (c == 3 && has_neighbor_element(i, 8))) continue;
    double w = base;
    if (c == 3) {
      w = h == 0 ? base * 1.554 : h == 1 ? 0.003124031572636607 : base * 1.0;
    } else if (c == 4) {
      w = h == 1 ? base * 1.276 : h == 2 ? 0.0030425097795016348 : h == 3 ? base * 0.88 : base * 1.0;
    }
    a.hpmf_atom(++a.hpmf_count) = i;
    a.hpmf_weight(i) = w;
  }
  for (int i = 1; i <= n; ++i) {
    const int z = element(i);
    a.hpmf_radius(i) = z == 8 ? 1.5 : bondi_radius(z);
  }
}

}  // namespace varnos
