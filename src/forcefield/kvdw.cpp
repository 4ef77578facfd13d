// Van der Waals parameters: keyword-file records, per-class conversion, the
// class-pair tables from the combining rules and the pair records, reduction
// partners, the Gaussian expansion and the list of sites.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "forcefield/assignment_frame.h"
#include "forcefield/mechanic.h"
#include "forcefield/mmff_tables.h"
#include "forcefield/param_tables.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/line_values.h"
#include "frame/run_control.h"
#include "frame/sizes.h"
#include "frame/text.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/ff_settings.h"
#include "system/nonbonded_sites.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos {

namespace {

// 2^(1/6): the minimum of a Lennard-Jones curve in units of its sigma.
constexpr double SIGMA_TO_RMIN = 1.122462048309373;

// VDW or VDW14 records: a class, then its radius and well depth (and for VDW
// its reduction factor); values not on the line keep the class's current ones.
void class_records(const char* keyword, const char* title, Array1<double>& radii, Array1<double>& epsilons,
                   Array1<double>* reductions, bool by_class) {
  AdditionalListing listing(title, fmt::X(5) + (by_class ? "Atom Class" : "Atom Type ") + fmt::X(10) + "Size" +
                                       fmt::X(6) + "Epsilon" + (reductions ? fmt::X(5) + "Reduction" : ""));
  const ValueRange numbers = values_between(1, MAXCLASS).named(by_class ? "Atom Classes" : "Atom Types");
  for (const KeyRecord& record : key_records({keyword})) {
    LineValues values("KVDW", record.line, OnRefusal::stop_after_setup);
    int c = 0;
    if (!values.integer(c, numbers, Presence::required)) continue;
    double radius = radii(c), epsilon = epsilons(c), reduction = reductions ? (*reductions)(c) : 0.0;
    values.real(radius, vdw_radii());
    values.real(epsilon);
    if (reductions) values.real(reduction);
    values.end();
    if (values.refused()) continue;
    radii(c) = radius;
    epsilons(c) = epsilon;
    std::string line = fmt::X(4) + fmt::I(c, 6) + fmt::X(8) + fmt::F(radius, 12, 4) + fmt::F(epsilon, 12, 4);
    if (reductions) {
      (*reductions)(c) = reduction;
      line += fmt::F(reduction, 12, 3);
    }
    listing.line(line);
  }
}

// VDWPR or HBOND records: two classes, the radius and the well depth of the
// pair, each required; stored under the pair's key, the smaller class first.
void pair_records(const char* keyword, const char* title, const char* full_message, KeyList& keys,
                  Array1<double>& radii, Array1<double>& epsilons, bool by_class) {
  AdditionalListing listing(
      title, fmt::X(5) + (by_class ? "Atom Classes" : "Atom Types  ") + fmt::X(6) + "Size Sum" + fmt::X(4) + "Epsilon");
  const ValueRange numbers = values_between(1, MAXCLASS).named(by_class ? "Atom Classes" : "Atom Types");
  for (const KeyRecord& record : key_records({keyword})) {
    LineValues values("KVDW", record.line, OnRefusal::stop_after_setup);
    int ia = 0, ib = 0;
    double radius = 0.0, epsilon = 0.0;
    if (values.integer(ia, numbers, Presence::required) && values.integer(ib, numbers, Presence::required) &&
        values.real(radius, vdw_radii(), Presence::required))
      values.real(epsilon, {}, Presence::required);
    values.end();
    if (values.refused()) continue;
    listing.line(fmt::X(6) + fmt::I(ia, 4) + fmt::I(ib, 4) + fmt::X(4) + fmt::F(radius, 12, 4) +
                 fmt::F(epsilon, 12, 4));
    const int k = keys.store(pair_key(ia, ib));
    if (k == 0) {
      table_full(full_message);
      continue;
    }
    radii(k) = radius;
    epsilons(k) = epsilon;
  }
}

// The two classes of a pair key, 0 when a numeral is not a class.
void key_classes(const std::string& key, int& a, int& b) {
  a = key.size() >= 8 ? number(std::string_view(key).substr(0, 4)) : 0;
  b = key.size() >= 8 ? number(std::string_view(key).substr(4, 4)) : 0;
}

// Applies the pair records of one list to two tables: a class named there
// without a radius of its own becomes a site with a token radius.
void apply_pairs(KeyList& keys, Array1<double>& radii, const Array1<double>& epsilons, Array2<double>& radius_table,
                 Array2<double>* radius14_table, Array2<double>& epsilon_table, Array2<double>* epsilon14_table,
                 bool sigma) {
  PrmVdwTypes& p = prm_vdw_types;
  const int classes = vdw_pair_tables.vdw_class_count;
  const int count = keys.count();
  for (int k = 1; k <= count; ++k) {
    int a, b;
    key_classes(keys(k), a, b);
    if (a < 1 || b < 1 || a > p.prm_vdw_radius.upper() || b > p.prm_vdw_radius.upper()) continue;
    if (p.prm_vdw_radius(a) == 0.0) p.prm_vdw_radius(a) = 0.001;
    if (p.prm_vdw_radius(b) == 0.0) p.prm_vdw_radius(b) = 0.001;
    if (sigma) radii(k) *= SIGMA_TO_RMIN;
    if (a > classes || b > classes) continue;
    const double radius = radii(k), epsilon = std::fabs(epsilons(k));
    radius_table(a, b) = radius_table(b, a) = radius;
    epsilon_table(a, b) = epsilon_table(b, a) = epsilon;
    if (radius14_table) (*radius14_table)(a, b) = (*radius14_table)(b, a) = radius;
    if (epsilon14_table) (*epsilon14_table)(a, b) = (*epsilon14_table)(b, a) = epsilon;
  }
}

// Combined radius of two classes by the radius rule; the square roots of the
// radii are passed for the geometric mean.
double combined_radius(const std::string& rule, bool mmff, double ri, double rk, double si, double sk, bool same,
                       bool donor) {
  if (mmff) {
    if (same) return ri;
    if (ri + rk == 0.0) return 0.0;
    const double mean = 0.5 * (ri + rk);
    if (donor) return mean;
    const double g = (ri - rk) / (ri + rk);
    return mean * (1.0 + 0.2 * (1.0 - std::exp(-12.0 * g * g)));
  }
  if (ri == 0.0 && rk == 0.0) return 0.0;
  if (rule == "GEOMETRIC") return 2.0 * si * sk;
  if (rule == "CUBIC-MEAN") return 2.0 * (ri * ri * ri + rk * rk * rk) / (ri * ri + rk * rk);
  return ri + rk;
}

double combined_epsilon(const std::string& rule, double ei, double ek, double si, double sk) {
  if (ei == 0.0 && ek == 0.0) return 0.0;
  if (rule == "ARITHMETIC") return 0.5 * (ei + ek);
  if (rule == "GEOMETRIC") return si * sk;
  if (rule.compare(0, 8, "HARMONIC") == 0) return 2.0 * ei * ek / (ei + ek);
  if (rule.compare(0, 3, "HHG") == 0) return 4.0 * ei * ek / ((si + sk) * (si + sk));
  return si * sk;
}

// An MMFF value of a class; zero for a class without an MMFFVDW record.
double mmff_value(const Array1<double>& values, int c) {
  return values.allocated() && c >= values.lower() && c <= values.upper() ? values(c) : 0.0;
}
// The donor-acceptor letter of a class ('D' or 'A'), a blank for any other.
char mmff_letter(int c) {
  const Array1<std::string>& da = prm_mmff.mmff_vdw_da;
  if (!da.allocated() || c < da.lower() || c > da.upper()) return ' ';
  return da(c) == "D" ? 'D' : da(c) == "A" ? 'A' : ' ';
}

// Well depth of two MMFF classes at the combined radius r (zero for classes
// without parameters, whose terms would divide zero by zero).
double mmff_epsilon(int i, int k, double r) {
  const PrmMmff& m = prm_mmff;
  const double alpha_i = mmff_value(m.mmff_vdw_n, i), alpha_k = mmff_value(m.mmff_vdw_n, k);
  const double ni = mmff_value(m.mmff_vdw_a, i), nk = mmff_value(m.mmff_vdw_a, k);
  const double gi = mmff_value(m.mmff_vdw_alpha, i), gk = mmff_value(m.mmff_vdw_alpha, k);
  if (ni == 0.0 || nk == 0.0 || r == 0.0) return 0.0;
  const double r2 = r * r;
  return 181.16 * gi * gk * alpha_i * alpha_k / ((std::sqrt(alpha_i / ni) + std::sqrt(alpha_k / nk)) * r2 * r2 * r2);
}

// One radius table over every pair of classes 1..n.
void radius_table(Array2<double>& table, const Array1<double>& radius, const Array1<double>& roots, bool mmff,
                  const Array1<char>& letter) {
  const std::string& rule = vdw_settings.radiusrule;
  const int n = vdw_pair_tables.vdw_class_count;
  for (int i = 1; i <= n; ++i) {
    for (int k = i; k <= n; ++k) {
      table(i, k) = table(k, i) = combined_radius(rule, mmff, radius(i), radius(k), roots(i), roots(k), i == k,
                                                  letter(i) == 'D' || letter(k) == 'D');
    }
  }
}

// One well-depth table over every pair of classes 1..n.  Under the MMFF94 rule
// the depths follow from the combined radii, and the diagonal becomes each
// class's own depth.
void epsilon_table(Array2<double>& table, Array1<double>& epsilon, const Array1<double>& roots, bool mmff,
                   const Array2<double>& radii) {
  const std::string& rule = vdw_settings.epsilonrule;
  const int n = vdw_pair_tables.vdw_class_count;
  for (int i = 1; i <= n; ++i) {
    for (int k = i; k <= n; ++k) {
      const double e = mmff ? mmff_epsilon(i, k, radii(i, k))
                            : combined_epsilon(rule, epsilon(i), epsilon(k), roots(i), roots(k));
      table(i, k) = table(k, i) = e;
    }
  }
  if (mmff) {
    for (int i = 1; i <= n; ++i) epsilon(i) = table(i, i);
  }
}

void pair_tables() {
  const VdwSettings& s = vdw_settings;
  PrmVdwTypes& p = prm_vdw_types;
  VdwPairTables& t = vdw_pair_tables;
  const int n = t.vdw_class_count;
  t.zero(n);

  const bool mmff_radius = s.radiusrule.compare(0, 6, "MMFF94") == 0;
  const bool mmff_epsilon_rule = s.epsilonrule.compare(0, 6, "MMFF94") == 0;
  Array1<double> sr(n, 0.0), se(n, 0.0), sr14(n, 0.0), se14(n, 0.0);
  Array1<char> letter(n, ' ');
  for (int i = 1; i <= n; ++i) {
    sr(i) = std::sqrt(p.prm_vdw_radius(i));
    se(i) = std::sqrt(p.prm_vdw_epsilon(i));
    sr14(i) = std::sqrt(p.prm_vdw14_radius(i));
    se14(i) = std::sqrt(p.prm_vdw14_epsilon(i));
    letter(i) = mmff_letter(i);
  }

  // Radius, well depth, 1-4 radius, 1-4 well depth, each over every pair.
  // The MMFF94 rule takes the ordinary radii for the 1-4 pairs as well.
  radius_table(t.vdw_pair_radius, p.prm_vdw_radius, sr, mmff_radius, letter);
  epsilon_table(t.vdw_pair_epsilon, p.prm_vdw_epsilon, se, mmff_epsilon_rule, t.vdw_pair_radius);
  if (mmff_radius)
    t.vdw_pair_radius14 = t.vdw_pair_radius;
  else
    radius_table(t.vdw_pair_radius14, p.prm_vdw14_radius, sr14, false, letter);
  epsilon_table(t.vdw_pair_epsilon14, p.prm_vdw14_epsilon, se14, mmff_epsilon_rule, t.vdw_pair_radius);

  // MMFF94 donor-acceptor pairs are closer and weaker.
  if (forcefield_name.forcefield == "MMFF94") {
    for (int i = 1; i <= n; ++i) {
      for (int k = i + 1; k <= n; ++k) {
        if (!((letter(i) == 'D' && letter(k) == 'A') || (letter(i) == 'A' && letter(k) == 'D'))) continue;
        for (Array2<double>* table : {&t.vdw_pair_radius, &t.vdw_pair_radius14}) {
          (*table)(i, k) *= 0.8;
          (*table)(k, i) *= 0.8;
        }
        for (Array2<double>* table : {&t.vdw_pair_epsilon, &t.vdw_pair_epsilon14}) {
          (*table)(i, k) *= 0.5;
          (*table)(k, i) *= 0.5;
        }
      }
    }
  }
}

// The Gaussian expansion of a named van der Waals curve.
void gaussian_expansion() {
  struct Term {
    double a, b;
  };
  static const Term lj4[] = {{846706.7, 19.483929383599527},
                             {2713.651, 9.256482463446396},
                             {-9.699172, 2.331323262896601},
                             {-0.715442, 0.8058719618548087}};
  static const Term lj2[] = {{14487.1, 11.404150184702447}, {-5.55338, 1.5438568576991818}};
  static const Term mm32[] = {{2438.886, 9.342616}, {-6.197368, 1.564486}};
  static const Term mm22[] = {{3423.562, 9.692821}, {-6.50376, 1.585344}};
  static const Term inplace[] = {{500.0, 6.143}, {-18.831, 2.209}};
  VdwSettings& s = vdw_settings;
  const Term* terms = nullptr;
  int count = 0;
  if (s.gausstype == "LJ-4") {
    terms = lj4;
    count = 4;
  } else if (s.gausstype == "LJ-2") {
    terms = lj2;
    count = 2;
  } else if (s.gausstype == "MM3-2") {
    terms = mm32;
    count = 2;
  } else if (s.gausstype == "MM2-2") {
    terms = mm22;
    count = 2;
  } else if (s.gausstype == "IN-PLACE") {
    terms = inplace;
    count = 2;
  }
  if (!terms) return;
  s.gauss_term_count = count;
  for (int j = 1; j <= count; ++j) {
    s.gauss_terms(1, j) = terms[j - 1].a;
    s.gauss_terms(2, j) = terms[j - 1].b;
  }
}

}  // namespace

void kvdw() {
  const VdwSettings& s = vdw_settings;
  PrmVdwTypes& p = prm_vdw_types;
  PrmVdwPairs& pairs = prm_vdw_pairs;
  const int n = atom_table.atom_count;
  const bool by_class = s.vdwindex == "CLASS";

  // Records of the keyword file.
  class_records("VDW", " Additional van der Waals Parameters :", p.prm_vdw_radius, p.prm_vdw_epsilon,
                &p.prm_vdw_reduction, by_class);
  class_records("VDW14", " Additional 1-4 van der Waals Parameters :", p.prm_vdw14_radius, p.prm_vdw14_epsilon,
                nullptr, by_class);
  pair_records("VDWPR", " Additional van der Waals Parameters for Specific Pairs :",
               " KVDW  --  Too many Special VDW Pair Parameters", pairs.prm_vdwpr_key, pairs.prm_vdwpr_radius,
               pairs.prm_vdwpr_epsilon, by_class);
  pair_records("HBOND", " Additional van der Waals Hydrogen Bonding Parameters :",
               " KVDW  --  Too many Hydrogen Bonding Pair Parameters", pairs.prm_hbond_key, pairs.prm_hbond_radius,
               pairs.prm_hbond_epsilon, by_class);

  // The assignment, for the terms that use van der Waals parameters.
  if (!(term_switches.vdwterm || term_switches.solvateterm)) return;

  // The class (or type) that indexes each atom in the pair tables.
  VdwSites& v = vdw_sites;
  v.vdw_class.assign(n, 0);
  int largest = 0;
  for (int i = 1; i <= n; ++i) {
    v.vdw_class(i) = s.vdwindex == "TYPE" ? atom_table.atom_type(i) : atom_properties.atom_class(i);
    largest = std::max(largest, v.vdw_class(i));
  }
  if (largest > MAXCLASS) {
    write_message(" KVDW  --  Unable to Index VDW Parameters; Increase MAXCLASS");
    output_control.abort_flag = true;
  }
  vdw_pair_tables.vdw_class_count = std::min(largest, MAXCLASS);

  // Radii of the potential minimum and positive well depths, per slot.
  double factor = s.radiustype == "SIGMA" ? SIGMA_TO_RMIN : 1.0;
  if (s.radiussize == "DIAMETER") factor *= 0.5;
  for (int c = p.prm_vdw_radius.lower(); c <= p.prm_vdw_radius.upper(); ++c) {
    p.prm_vdw14_epsilon(c) = std::fabs(p.prm_vdw14_epsilon(c) == 0.0 ? p.prm_vdw_epsilon(c) : p.prm_vdw14_epsilon(c));
    p.prm_vdw_epsilon(c) = std::fabs(p.prm_vdw_epsilon(c));
    p.prm_vdw14_radius(c) = factor * (p.prm_vdw14_radius(c) == 0.0 ? p.prm_vdw_radius(c) : p.prm_vdw14_radius(c));
    p.prm_vdw_radius(c) = factor * p.prm_vdw_radius(c);
  }

  pair_tables();

  // Reduction factor and partner: a singly bonded atom's site moves toward its neighbour.
  v.vdw_reduction_factor.assign(n, 0.0);
  v.vdw_reduction_atom.assign(n, 0);
  for (int i = 1; i <= n; ++i) {
    const int c = v.vdw_class(i);
    v.vdw_reduction_factor(i) = c >= 1 && c <= p.prm_vdw_reduction.upper() ? p.prm_vdw_reduction(c) : 0.0;
    v.vdw_reduction_atom(i) =
        connectivity.count_12(i) == 1 && v.vdw_reduction_factor(i) != 0.0 ? connectivity.list_12(1, i) : i;
  }

  // Pair records override the rules; hydrogen-bond pairs only for their own form.
  VdwPairTables& t = vdw_pair_tables;
  const bool sigma = s.radiustype == "SIGMA";
  apply_pairs(pairs.prm_vdwpr_key, pairs.prm_vdwpr_radius, pairs.prm_vdwpr_epsilon, t.vdw_pair_radius,
              &t.vdw_pair_radius14, t.vdw_pair_epsilon, &t.vdw_pair_epsilon14, sigma);
  if (s.vdwtype == VdwForm::mm3_hbond) {
    t.hbond_pair_radius.fill(0.0);
    t.hbond_pair_epsilon.fill(0.0);
    apply_pairs(pairs.prm_hbond_key, pairs.prm_hbond_radius, pairs.prm_hbond_epsilon, t.hbond_pair_radius, nullptr,
                t.hbond_pair_epsilon, nullptr, sigma);
  }

  if (s.vdwtype == VdwForm::gaussian) gaussian_expansion();

  // Sites: the atoms whose class has a radius.
  v.vdw_atom.assign(n, 0);
  v.vdw_count = 0;
  for (int i = 1; i <= n; ++i) {
    const int c = v.vdw_class(i);
    if (c < 1 || c > t.vdw_class_count || p.prm_vdw_radius(c) == 0.0) continue;
    v.vdw_atom(++v.vdw_count) = i;
  }
  // With the term on and no atom of the structure given a size, the parameter
  // file holds no van der Waals parameters for it: each atom's class is
  // reported as undefined, as the valence terms report theirs, instead of a
  // run without repulsion.
  if (v.vdw_count == 0 && term_switches.vdwterm && n > 0) {
    HeadingBlock undefined(" Undefined van der Waals Parameters :", " Type" + fmt::X(13) + "Atom Name" + fmt::X(6) +
                                                                        "Atom Class");
    for (int i = 1; i <= n; ++i)
      report_undefined(undefined, true, {i}, " VDW" + fmt::X(7) + atom_label(i) + fmt::X(7) + fmt::I(v.vdw_class(i), 5),
                       true);
  }
  if (v.vdw_count == 0) term_switches.vdwterm = false;
}

}  // namespace varnos
