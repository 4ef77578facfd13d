// Out-of-plane distance terms: one per trivalent atom whose classes have a
// record, holding the centre and its three neighbours; the angles at such a
// centre take the in-plane bending form.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "forcefield/assignment_frame.h"
#include "forcefield/fold_records.h"
#include "forcefield/mechanic.h"
#include "forcefield/param_tables.h"
#include "forcefield/valence_params.h"
#include "frame/format.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos {

namespace {

// Centre class first, then the three neighbour classes in ascending order.
ParamKey opdist_key(int c1, int c2, int c3, int c4) {
  int c[3] = {std::abs(c2), std::abs(c3), std::abs(c4)};
  std::sort(c, c + 3);
  return written_key(c1, c[0], c[1], c[2]);
}

}  // namespace

void kopdist() {
  PrmOpdist& po = prm_opdist;
  KeyList& keys = po.prm_opdist_key;

  AdditionalListing listing(" Additional Out-of-Plane Distance Parameters :",
                            fmt::X(5) + "Atom Classes" + fmt::X(19) + "K(OPD)");
  for (const KeyRecord& r : key_records({"OPDIST"})) {
    int ia = 0, ib = 0, ic = 0, id = 0;
    double fopd = 0.0;
    if (!read_valence_record("KOPDIST", r, {&ia, &ib, &ic, &id}, {&fopd}, 1)) continue;
    listing.line(fmt::X(4) + class_columns({ia, ib, ic, id}, 4) + fmt::X(10) + fmt::F(fopd, 12, 3));
    const int slot = keys.store(opdist_key(ia, ib, ic, id));
    if (slot == 0) {
      table_full(" KOPDIST  --  Too many Out-of-Plane Distance Parameters");
      continue;
    }
    po.prm_opdist_k(slot) = fopd;
  }

  // The values serve the terms that are on; the records are read all the same.
  const TermSwitches& ts = term_switches;
  if (!(ts.angleterm || ts.opdistterm)) return;
  OpdistTerms& ot = opdist_terms;
  ot.opdist_count = 0;
  if (keys.count() != 0) {
    const Array1<int>& cls = atom_properties.atom_class;
    for (int i = 1; i <= atom_table.atom_count; ++i) {
      if (connectivity.count_12(i) != 3) continue;
      const int j1 = connectivity.list_12(1, i);
      const int j2 = connectivity.list_12(2, i);
      const int j3 = connectivity.list_12(3, i);
      int k = keys.lookup(opdist_key(cls(i), cls(j1), cls(j2), cls(j3)));
      if (k == 0) k = keys.lookup(written_key(cls(i), 0, 0, 0));
      if (k == 0) continue;
      const int t = ++ot.opdist_count;
      ensure_terms(ot.opdist_list, 4, t);
      ensure_terms(ot.opdist_k, t);
      ot.opdist_list(1, t) = i;
      ot.opdist_list(2, t) = j1;
      ot.opdist_list(3, t) = j2;
      ot.opdist_list(4, t) = j3;
      ot.opdist_k(t) = po.prm_opdist_k(k);
    }
  }

  // The angles at a centre with a term bend in its plane.
  Array1<std::string>& kind = angle_params.angle_kind;
  for (int t = 1; t <= ot.opdist_count; ++t) {
    const int i = ot.opdist_list(1, t);
    for (int m = 1; m <= 3; ++m) {
      const int a = angle_list.atom_angles(m, i);
      if (a >= 1 && a <= kind.size() && kind(a) == "HARMONIC") kind(a) = "IN-PLANE";
    }
  }

  if (ot.opdist_count == 0) term_switches.opdistterm = false;
}

}  // namespace varnos
