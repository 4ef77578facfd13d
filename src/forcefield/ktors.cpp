// Torsional parameters: six Fourier terms for every torsion from the classes of
// its four atoms, with tables of their own for torsions in four- and
// five-membered rings and wildcard records whose end classes are 0.
#include <cmath>
#include <string>

#include "forcefield/assignment_frame.h"
#include "forcefield/fold_records.h"
#include "forcefield/mechanic.h"
#include "forcefield/mmff_rules.h"
#include "forcefield/param_tables.h"
#include "forcefield/valence_params.h"
#include "frame/format.h"
#include "system/atom_properties.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos {

namespace {

struct TorsionTable {
  const char* keyword;
  int ring;  // ring size the table serves, 0 for the general table
  KeyList& key;
  Array2<double>& (PrmTorsion::*fold)(int);
  const char* full;
};

// The keys a torsion may find besides its own: one end open, the other end
// open, both ends open.
struct WildcardKeys {
  ParamKey right, left, both;
  explicit WildcardKeys(const ParamKey& k) {
    const std::string s(k);
    right = make(s.substr(0, 12) + "0000");
    left = make("0000" + s.substr(4, 12));
    both = make("0000" + s.substr(4, 8) + "0000");
  }
  static ParamKey make(const std::string& text) {
    ParamKey k;
    for (char c : text) k.text[k.length++] = c;
    return k;
  }
};

// The entry a torsion finds in one table: its exact key first, then the first
// entry holding either one-end-open key, then the both-ends-open key.
int find_torsion(const KeyList& keys, const ParamKey& key) {
  int k = keys.lookup(key);
  if (k != 0) return k;
  const WildcardKeys w(key);
  const int kr = keys.lookup(w.right);
  const int kl = keys.lookup(w.left);
  if (kr != 0 && (kl == 0 || kr < kl)) return kr;
  if (kl != 0) return kl;
  return keys.lookup(w.both);
}

}  // namespace

// Cosine and sine of the phase of every fold of every torsion.
void torsion_phase_cosines() {
  constexpr double radian = 0.017453292519943295;
  for (int j = 1; j <= 6; ++j) {
    Array2<double>& fold = torsion_params.fold(j);
    for (int i = 1; i <= torsion_list.torsion_count; ++i) {
      const double angle = fold(2, i) * radian;
      fold(3, i) = std::cos(angle);
      fold(4, i) = std::sin(angle);
    }
  }
}

void ktors() {
  PrmTorsion& pt = prm_torsion;
  TorsionTable tables[] = {
      {"TORSION", 0, pt.prm_torsion_key, &PrmTorsion::torsion_fold,
       " KTORS  --  Too many Torsional Angle Parameters"},
      {"TORSION5", 5, pt.prm_torsion5_key, &PrmTorsion::torsion5_fold,
       " KTORS  --  Too many 5-Ring Torsional Parameters"},
      {"TORSION4", 4, pt.prm_torsion4_key, &PrmTorsion::torsion4_fold,
       " KTORS  --  Too many 4-Ring Torsional Parameters"},
  };

  // Keyword-file records, listed by fold.
  std::string columns = fmt::X(5) + "Atom Classes";
  for (int j = 1; j <= 6; ++j) columns += fmt::X(4) + std::to_string(j) + "-Fold";
  AdditionalListing listing(" Additional Torsional Parameters :", columns);
  for (const KeyRecord& r : key_records({"TORSION", "TORSION5", "TORSION4"})) {
    FoldRecord f;
    if (!read_fold_record("KTORS", r, 6, f)) continue;
    const TorsionTable& t = table_of_keyword(tables, r.keyword);
    std::string line = " " + class_columns({f.c1, f.c2, f.c3, f.c4}, 4) + " ";
    for (int j = 0; j < 6; ++j) line += fmt::F(f.amplitude[j], 6, 2) + fmt::I(std::lround(f.phase[j]), 4);
    if (t.ring != 0) line += fmt::X(3) + ring_label(t.ring);
    listing.line(line);
    const int slot = t.key.store(torsion_key(f.c1, f.c2, f.c3, f.c4));
    if (slot == 0) {
      table_full(t.full);
      continue;
    }
    for (int j = 1; j <= 6; ++j) {
      Array2<double>& fold = (pt.*(t.fold))(j);
      fold(1, slot) = f.amplitude[j - 1];
      fold(2, slot) = f.phase[j - 1];
    }
  }

  // The values serve the terms that are on; the records are read all the same.
  const TermSwitches& ts = term_switches;
  if (!(ts.torsionterm || ts.strtorterm || ts.tortorterm)) return;
  if (mmff94_rules()) {
    ktorsmmff();
    return;
  }

  const int ntors = torsion_list.torsion_count;
  torsion_params.resize(ntors);
  const bool use_ring = ring_tables_in_use(tables);
  HeadingBlock undefined(" Undefined Torsional Parameters :",
                         " Type" + fmt::X(24) + "Atom Names" + fmt::X(24) + "Atom Classes");
  const Array1<int>& cls = atom_properties.atom_class;
  for (int i = 1; i <= ntors; ++i) {
    const int ia = torsion_list.torsion_atoms(1, i);
    const int ib = torsion_list.torsion_atoms(2, i);
    const int ic = torsion_list.torsion_atoms(3, i);
    const int id = torsion_list.torsion_atoms(4, i);
    const ParamKey key = torsion_key(cls(ia), cls(ib), cls(ic), cls(id));
    int size = 0;
    if (use_ring) ringsize(size, ia, ib, ic, id);
    const TorsionTable& t = table_for_ring(tables, size);
    const int k = find_torsion(t.key, key);
    if (k != 0) {
      for (int j = 1; j <= 6; ++j) {
        const Array2<double>& from = (pt.*(t.fold))(j);
        Array2<double>& to = torsion_params.fold(j);
        to(1, i) = from(1, k);
        to(2, i) = from(2, k);
      }
      continue;
    }
    const std::string label = t.ring != 0 ? ring_label(t.ring) : "Torsion";
    report_undefined(undefined, term_switches.torsionterm, {ia, ib, ic, id},
                     " " + fmt::pad(label, 7) + fmt::X(4) + atom_label(ia) + atom_label(ib) + atom_label(ic) +
                         atom_label(id) + fmt::X(5) + class_columns({cls(ia), cls(ib), cls(ic), cls(id)}, 5));
  }

  torsion_phase_cosines();

  if (ntors == 0) term_switches.torsionterm = false;
}

}  // namespace varnos
