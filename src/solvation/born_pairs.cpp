// The shared set-up of the Born-radius pair loops.
#include "solvation/born_pairs.h"

#include <cmath>
#include <string_view>

#include "forcefield/solvation_tables.h"
#include "frame/run_control.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/ff_settings.h"

namespace varnos::born {

namespace {

// Pairs worth one thread: each costs two square roots, about seven divisions
// and, for HCT and OBC, two logarithms.
constexpr double kPairsPerThread = 1000.0;

// Kept between calls: atom_sites hands out pointers into own and pair_work returns a reference to
// pairs, so a call with a different atom count changes what earlier holders see.
struct SiteWork {
  pairs::PairWork pairs;
  std::vector<int> own;  // own[i] = i, index from 1
};
SiteWork site_work;

// Classes in use, numbered from 0 in order of first appearance, with the
// class-pair tables of ACE for them.
void gather_classes(int n, BornAtoms& a) {
  // Class numbers may have gaps, so index grows on demand while the tables cover just the classes
  // present. Atoms of classes 7, 3, 7 get cls 0, 1, 0, with used = {7, 3} and 2 x 2 tables.
  const SolvationAtoms& s = solvation_atoms;
  const Array1<int>& atom_class = atom_properties.atom_class;
  std::vector<int> used;  // class number by index
  std::vector<int> index;  // index by class number, -1 for a class not yet seen
  a.cls.assign(n + 1, 0);
  for (int i = 1; i <= n; ++i) {
    const int c = atom_class(i);
    if (c >= static_cast<int>(index.size())) index.resize(c + 1, -1);
    if (index[c] < 0) {
      index[c] = static_cast<int>(used.size());
      used.push_back(c);
    }
    a.cls[i] = index[c];
  }
  const int m = a.classes = static_cast<int>(used.size());
  for (std::vector<double>* t : {&a.amplitude, &a.width, &a.c4, &a.slope}) t->assign(m * m, 0.0);
  for (int p = 0; p < m; ++p)
    for (int q = 0; q < m; ++q) {
      // The row p is the receiving atom's class and the column q the partner's. directional_terms
      // looks up both orders of a pair, so the tables need not be symmetric.
      const int ci = used[p], ck = used[q], e = p * m + q;
      const double c = s.gb_pair_3(ci, ck);
      a.amplitude[e] = s.gb_pair_1(ci, ck);
      a.width[e] = s.gb_pair_2(ci, ck);
      a.c4[e] = c * c * c * c;
      a.slope[e] = a.amplitude[e] / a.width[e];
    }
}

}  // namespace

// The match is exact and case-sensitive. Any other word gives Method::other, on which bornchain
// returns without adding forces.
Method pairwise_method(const std::string& word) {
  const std::string_view w(word);
  if (w == "STILL") return Method::still;
  if (w == "HCT") return Method::hct;
  if (w == "OBC") return Method::obc;
  if (w == "GRYCUK") return Method::grycuk;
  if (w == "ACE") return Method::ace;
  return Method::other;
}

void gather_atoms(Method m, int n, double offset, BornAtoms& a) {
  const SolvationAtoms& s = solvation_atoms;
  const Array1<double>& r = s.solvation_radius;
  // All four arrays are sized for every method because directional_terms reads each of them for
  // the outer atom before it switches on the method.
  a.radius.assign(n + 1, 0.0);
  a.descreen.assign(n + 1, 0.0);
  a.inverse.assign(n + 1, 0.0);
  a.volume.assign(n + 1, 0.0);
  a.still_p4 = s.still_p4;
  a.still_p5 = s.still_p5;
  a.electric = charge_settings.electric;
  for (int i = 1; i <= n; ++i) {
    switch (m) {
      case Method::hct:
      case Method::obc:
        a.radius[i] = r(i) - offset;
        // The scale applies to the radius after the offset: 1.7 with offset 0.09 and scale 0.8
        // gives radius 1.61 and descreen 1.288.
        a.descreen[i] = a.radius[i] * s.descreen_scale(i);
        a.inverse[i] = 1.0 / a.radius[i];
        break;
      case Method::grycuk:
        a.radius[i] = r(i);
        a.descreen[i] = r(i) * s.descreen_scale(i);
        a.inverse[i] = r(i) > 0.0 ? 1.0 / (r(i) * r(i) * r(i)) : 0.0;
        break;
      case Method::still:
        a.radius[i] = r(i);
        a.volume[i] = s.gb_atom_f(i);
        break;
      case Method::ace:
        a.radius[i] = r(i);
        a.volume[i] = s.gb_atom_f(i);
        break;
      case Method::other:
        break;
    }
  }
  if (m == Method::ace) gather_classes(n, a);
}

pairs::SiteSet atom_sites(bool exclude_13) {
  const int n = atom_table.atom_count;
  SiteWork& w = site_work;
  // The identity map depends on the count alone, so it is rebuilt only when that changes.
  if (static_cast<int>(w.own.size()) != n + 1) {
    w.own.resize(n + 1);
    for (int i = 0; i <= n; ++i) w.own[i] = i;
  }
  pairs::SiteSet s;
  s.count = n;
  s.atom = w.own.data();
  s.other = w.own.data();
  // Shifted by one so that the atom numbers in own, which start at 1, index the coordinates
  // directly.
  s.x = atom_table.x.data() - 1;
  s.y = atom_table.y.data() - 1;
  s.z = atom_table.z.data() - 1;
  s.scales = {0.0, 0.0, 1.0, 1.0};
  s.use_groups = false;
  s.all_active = true;
  s.exclusions = exclude_13 && pairs::any_exclusions(n, s.atom);
  return s;
}

pairs::PairWork& pair_work(int n) {
  pairs::PairWork& w = site_work.pairs;
  if (w.scale.size() != n) w.reset(n);
  return w;
}

int pair_threads(int n) {
  // Starting with 0.5 keeps the product in double; 100000 atoms make about 5e9 pairs, too many for
  // a 32-bit int.
  return pairs::threads_for(0.5 * n * (n - 1.0), std::max(1, openmp_settings.thread_count), kPairsPerThread);
}

}  // namespace varnos::born
