// Angle-angle cross terms: every pair of angles at one centre, with the product
// of two per-class constants chosen by the number of hydrogen-like end atoms.
#include <string>

#include "forcefield/assignment_frame.h"
#include "forcefield/fold_records.h"
#include "forcefield/mechanic.h"
#include "forcefield/param_tables.h"
#include "forcefield/valence_params.h"
#include "frame/fatal.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/sizes.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos {

void kangang() {
  Array2<double>& kaa = prm_angang.prm_angang_k;

  // Keyword-file records replace the three constants of their class.
  AdditionalListing listing(" Additional Angle-Angle Parameters :",
                            fmt::X(5) + "Atom Class" + fmt::X(8) + "K(AA) 1" + fmt::X(4) + "K(AA) 2" + fmt::X(4) +
                                "K(AA) 3");
  for (const KeyRecord& r : key_records({"ANGANG"})) {
    int c = 0;
    double fa = 0.0, faa = 0.0, faaa = 0.0;
    // A class keys the table itself: no sign, no wildcard.
    if (!read_valence_record("KANGANG", r, {&c}, {&fa, &faa, &faaa}, 3,
                             values_between(1, MAXCLASS).named("Atom Classes")))
      continue;
    listing.line(fmt::X(9) + fmt::I(c, 3) + fmt::X(7) + fmt::F(fa, 11, 3) + fmt::F(faa, 11, 3) + fmt::F(faaa, 11, 3));
    kaa(1, c) = fa;
    kaa(2, c) = faa;
    kaa(3, c) = faaa;
  }

  // The values serve the terms that are on; the records are read all the same.
  if (!term_switches.angangterm) return;
  AngangTerms& at = angang_terms;
  at.angang_count = 0;
  const Array2<int>& aa = angle_list.angle_atoms;
  const Array1<int>& z = atom_properties.atomic_number;
  // Constant of one angle at a centre of class c: by its hydrogen-like end atoms.
  auto constant = [&](int angle, int c) {
    const int h = (z(aa(1, angle)) <= 1 ? 1 : 0) + (z(aa(3, angle)) <= 1 ? 1 : 0);
    return kaa(h + 1, c);
  };
  for (int i = 1; i <= atom_table.atom_count; ++i) {
    const int c = atom_properties.atom_class(i);
    if (c < 1 || c > MAXCLASS) continue;  // an undefined class has no constants
    const int nb = connectivity.count_12(i);
    const int m = nb * (nb - 1) / 2;
    for (int p = 1; p < m; ++p) {
      const int ja = angle_list.atom_angles(p, i);
      const double fa = constant(ja, c);
      for (int q = p + 1; q <= m; ++q) {
        const int jb = angle_list.atom_angles(q, i);
        const double fab = fa * constant(jb, c);
        if (fab == 0.0) continue;
        const int t = ++at.angang_count;
        if (t > MAXANGANG) {
          write_message(" KANGANG  --  Too many Angle-Angle Interactions");
          fatalstop();
        }
        ensure_terms(at.angang_list, 2, t);
        ensure_terms(at.angang_k, t);
        at.angang_list(1, t) = ja;
        at.angang_list(2, t) = jb;
        at.angang_k(t) = fab;
      }
    }
  }

  if (at.angang_count == 0 || atom_table.atom_count == 0) term_switches.angangterm = false;
}

}  // namespace varnos
