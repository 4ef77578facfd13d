// Improper torsion terms at trivalent centres: Fourier series of up to three
// terms about the out-of-plane torsion, by the same orderings and wildcards as
// the improper dihedrals, with the centre third in the key and the term.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "forcefield/assignment_frame.h"
#include "forcefield/fold_records.h"
#include "forcefield/mechanic.h"
#include "forcefield/param_tables.h"
#include "forcefield/trivalent_centres.h"
#include "forcefield/valence_params.h"
#include "frame/fatal.h"
#include "frame/format.h"
#include "frame/io.h"
#include "system/atom_properties.h"
#include "system/term_switches.h"

namespace varnos {

namespace {

// Appends a term with the entry's amplitudes times the factor (or divided by
// the divisor) and its phases.
void add_imptor(int a, int b, int c, int d, int entry, double factor, double divisor) {
  ImptorTerms& it = imptor_terms;
  const int t = ++it.imptor_count;
  if (t > MAXIMPTOR) {
    write_message(" KIMPTOR  --  Too many Improper Torsion Terms");
    fatalstop();
  }
  ensure_terms(it.imptor_list, 4, t);
  for (int j = 1; j <= 3; ++j) ensure_terms(it.fold(j), 4, t);
  it.imptor_list(1, t) = a;
  it.imptor_list(2, t) = b;
  it.imptor_list(3, t) = c;
  it.imptor_list(4, t) = d;
  for (int j = 1; j <= 3; ++j) {
    const Array2<double>& from = prm_torsion.imptors_fold(j);
    Array2<double>& to = it.fold(j);
    to(1, t) = divisor != 0.0 ? from(1, entry) / divisor : from(1, entry) * factor;
    to(2, t) = from(2, entry);
  }
}

}  // namespace

void kimptor() {
  PrmTorsion& pt = prm_torsion;
  KeyList& keys = pt.prm_imptors_key;

  AdditionalListing listing(" Additional Improper Torsion Parameters :",
                            fmt::X(5) + "Atom Classes" + fmt::X(15) + "1-Fold" + fmt::X(12) + "2-Fold" + fmt::X(12) +
                                "3-Fold");
  for (const KeyRecord& r : key_records({"IMPTORS"})) {
    FoldRecord f;
    if (!read_fold_record("KIMPTOR", r, 3, f)) continue;
    std::string line = fmt::X(4) + class_columns({f.c1, f.c2, f.c3, f.c4}, 4) + fmt::X(2);
    for (int j = 0; j < 3; ++j) line += fmt::F(f.amplitude[j], 11, 3) + fmt::F(f.phase[j], 7, 1);
    listing.line(line);
    const int slot = keys.store(written_key(f.c1, f.c2, f.c3, f.c4));
    if (slot == 0) {
      table_full(" KIMPTOR  --  Too many Improper Torsion Parameters");
      continue;
    }
    for (int j = 1; j <= 3; ++j) {
      pt.imptors_fold(j)(1, slot) = f.amplitude[j - 1];
      pt.imptors_fold(j)(2, slot) = f.phase[j - 1];
    }
  }

  // The values serve the terms that are on; the records are read all the same.
  if (!term_switches.imptorsterm) return;
  ImptorTerms& it = imptor_terms;
  it.imptor_count = 0;
  const int n = keys.count();
  if (n != 0) {
    // Orderings (first, second, third neighbour) of the neighbours p, q, r;
    // key and term are first, second, centre, third.
    static constexpr int kOrder[6][3] = {{0, 1, 2}, {1, 0, 2}, {0, 2, 1}, {2, 0, 1}, {1, 2, 0}, {2, 1, 0}};
    for_each_trivalent_centre([&](const TrivalentCentre& tc) {
      const int x = tc.centre;
      const int X = tc.centre_class;
      const double s = tc.symmetry();
      const auto hits = ordered_matches(keys, tc, kOrder, [X](int c1, int c2, int c3) {
        return written_key(c1, c2, X, c3);
      });
      for (const auto& [k, o] : hits) {
        const int* p = kOrder[o];
        add_imptor(tc.atom[p[0]], tc.atom[p[1]], x, tc.atom[p[2]], k, 1.0, s);
      }
      if (!hits.empty()) return;
      // Wildcards: one neighbour given, then the centre alone.
      const int p = tc.atom[0], q = tc.atom[1], r = tc.atom[2];
      for (int k : wildcard_matches(keys, tc, [X](int c) { return written_key(0, 0, X, c); })) {
        add_imptor(p, q, x, r, k, 0.3333333333333333, 0.0);
        add_imptor(q, r, x, p, k, 0.3333333333333333, 0.0);
        add_imptor(r, p, x, q, k, 0.3333333333333333, 0.0);
      }
    });
  }

  constexpr double radian = 0.017453292519943295;
  for (int j = 1; j <= 3; ++j) {
    Array2<double>& fold = it.fold(j);
    for (int t = 1; t <= it.imptor_count; ++t) {
      fold(3, t) = std::cos(fold(2, t) * radian);
      fold(4, t) = std::sin(fold(2, t) * radian);
    }
  }

  if (it.imptor_count == 0) term_switches.imptorsterm = false;
}

}  // namespace varnos
