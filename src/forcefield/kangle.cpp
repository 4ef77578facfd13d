// Angle bending parameters by the classes of the angle's atoms.  Each harmonic
// record carries three ideal angles, chosen by the number of further hydrogens
// on the centre atom; ring tables serve angles in small rings, and Fourier
// angle records serve what the harmonic tables leave.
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

struct AngleTable {
  const char* keyword;
  int ring;  // ring size the table serves, 0 for the general table
  KeyList& key;
  Array1<double>& k;
  Array2<double>& ideal;  // (3, entry)
  const char* full;
};

// Number of hydrogens on the centre ib other than the end atoms ia and ic.
int further_hydrogens(int ia, int ib, int ic) {
  int h = 0;
  for (int k = 1; k <= connectivity.count_12(ib); ++k) {
    const int j = connectivity.list_12(k, ib);
    if (j != ia && j != ic && atom_properties.atomic_number(j) == 1) ++h;
  }
  return h;
}

// First live entry with the key whose ideal angle in the slot is not zero.
int find_with_ideal(const AngleTable& t, const ParamKey& key, int slot) {
  const int n = t.key.count();
  for (int k : t.key.entries(key)) {
    if (k > n) break;
    if (t.ideal(slot, k) != 0.0) return k;
  }
  return 0;
}

struct AngleTables {
  AngleTable t[4];
};

AngleTables angle_tables() {
  PrmAngle& pa = prm_angle;
  return {{
      {"ANGLE", 0, pa.prm_angle_key, pa.prm_angle_k, pa.prm_angle_ideal,
       " KANGLE  --  Too many Bond Angle Bending Parameters"},
      {"ANGLE5", 5, pa.prm_angle5_key, pa.prm_angle5_k, pa.prm_angle5_ideal,
       " KANGLE  --  Too many 5-Ring Angle Bending Parameters"},
      {"ANGLE4", 4, pa.prm_angle4_key, pa.prm_angle4_k, pa.prm_angle4_ideal,
       " KANGLE  --  Too many 4-Ring Angle Bending Parameters"},
      {"ANGLE3", 3, pa.prm_angle3_key, pa.prm_angle3_k, pa.prm_angle3_ideal,
       " KANGLE  --  Too many 3-Ring Angle Bending Parameters"},
  }};
}

// The harmonic and Fourier keyword-file records, read, listed and stored.
void angle_records() {
  PrmAngle& pa = prm_angle;
  AngleTables tables = angle_tables();

  // Harmonic records, listed with one line per ideal angle.
  AdditionalListing listing(" Additional Angle Bending Parameters :",
                            fmt::X(5) + "Atom Classes" + fmt::X(9) + "K(B)" + fmt::X(7) + "Angle");
  for (const KeyRecord& r : key_records({"ANGLE", "ANGLE5", "ANGLE4", "ANGLE3"})) {
    int ia = 0, ib = 0, ic = 0;
    double fc = 0.0, an1 = 0.0, an2 = 0.0, an3 = 0.0;
    if (!read_valence_record("KANGLE", r, {&ia, &ib, &ic}, {&fc, &an1, &an2, &an3}, 2)) continue;
    const AngleTable& t = table_of_keyword(tables.t, r.keyword);
    const std::string ring = t.ring != 0 ? fmt::X(3) + ring_label(t.ring) : std::string();
    const std::string head = fmt::X(4) + class_columns({ia, ib, ic}, 4) + fmt::X(2) + fmt::F(fc, 12, 3);
    if (an2 == 0.0 && an3 == 0.0) {
      listing.line(head + fmt::F(an1, 12, 3) + ring);
    } else {
      const double an[3] = {an1, an2, an3};
      for (int h = 0; h < 3; ++h)
        if (an[h] != 0.0) listing.line(head + fmt::F(an[h], 12, 3) + ring + fmt::X(3) + std::to_string(h) + "-H's");
    }
    const int slot = t.key.store(angle_key(ia, ib, ic));
    if (slot == 0) {
      table_full(t.full);
      continue;
    }
    t.k(slot) = fc;
    t.ideal(1, slot) = an1;
    t.ideal(2, slot) = an2;
    t.ideal(3, slot) = an3;
  }

  // Fourier records.
  AdditionalListing fourier(" Additional Fourier Angle Bending Parameters :",
                            fmt::X(5) + "Atom Classes" + fmt::X(9) + "K(B)" + fmt::X(7) + "Shift" + fmt::X(6) +
                                "Period");
  for (const KeyRecord& r : key_records({"ANGLEF"})) {
    int ia = 0, ib = 0, ic = 0;
    double fc = 0.0, shift = 0.0, period = 0.0;
    if (!read_valence_record("KANGLE", r, {&ia, &ib, &ic}, {&fc, &shift, &period}, 2)) continue;
    fourier.line(fmt::X(4) + class_columns({ia, ib, ic}, 4) + fmt::X(2) + fmt::F(fc, 12, 3) +
                 fmt::F(shift, 12, 3) + fmt::F(period, 12, 3));
    const int slot = pa.prm_anglef_key.store(angle_key(ia, ib, ic));
    if (slot == 0) {
      table_full(" KANGLE  --  Too many Fourier Angle Bending Parameters");
      continue;
    }
    pa.prm_anglef_k(slot) = fc;
    pa.prm_anglef_values(1, slot) = shift;
    pa.prm_anglef_values(2, slot) = period;
  }
}

}  // namespace

void assign_angle_params() {
  PrmAngle& pa = prm_angle;
  AngleTables tables = angle_tables();

  // A record that gives a single ideal angle serves every hydrogen count.
  for (AngleTable& t : tables.t) {
    const int n = t.key.count();
    for (int k = 1; k <= n; ++k)
      if (t.ideal(2, k) == 0.0 && t.ideal(3, k) == 0.0) {
        t.ideal(2, k) = t.ideal(1, k);
        t.ideal(3, k) = t.ideal(1, k);
      }
  }
  const bool use_ring = ring_tables_in_use(tables.t);

  if (mmff94_rules()) {
    kanglemmff();
    return;
  }

  const int nangle = angle_list.angle_count;
  angle_params.resize(nangle);
  HeadingBlock undefined(" Undefined Angle Bending Parameters :",
                         " Type" + fmt::X(18) + "Atom Names" + fmt::X(19) + "Atom Classes");
  for (int i = 1; i <= nangle; ++i) {
    const int ia = angle_list.angle_atoms(1, i);
    const int ib = angle_list.angle_atoms(2, i);
    const int ic = angle_list.angle_atoms(3, i);
    const int ca = atom_properties.atom_class(ia);
    const int cb = atom_properties.atom_class(ib);
    const int cc = atom_properties.atom_class(ic);
    const ParamKey key = angle_key(ca, cb, cc);
    // A centre with more than two further hydrogens takes the last slot.
    const int slot = std::min(further_hydrogens(ia, ib, ic), 2) + 1;

    int size = 0;
    if (use_ring) ringsize(size, ia, ib, ic, 0);
    const AngleTable& t = table_for_ring(tables.t, size);
    const int k = find_with_ideal(t, key, slot);
    if (k != 0) {
      angle_params.angle_k(i) = t.k(k);
      angle_params.angle_ideal(i) = t.ideal(slot, k);
      continue;
    }
    const int kf = pa.prm_anglef_key.lookup(key);
    if (kf != 0) {
      angle_params.angle_k(i) = pa.prm_anglef_k(kf);
      angle_params.angle_ideal(i) = pa.prm_anglef_values(1, kf);
      angle_params.angle_fold(i) = pa.prm_anglef_values(2, kf);
      angle_params.angle_kind(i) = "FOURIER";
      continue;
    }
    const std::string label = t.ring != 0 ? ring_label(t.ring) : "Angle ";
    report_undefined(undefined, term_switches.angleterm, {ia, ib, ic},
                     " " + label + fmt::X(5) + atom_label(ia) + atom_label(ib) + atom_label(ic) + fmt::X(7) +
                         class_columns({ca, cb, cc}, 5));
  }

  if (nangle == 0) term_switches.angleterm = false;
}

void kangle() {
  angle_records();
  // The values serve the terms that are on; the records are read all the same.
  const TermSwitches& t = term_switches;
  if (!(t.angleterm || t.strbndterm || t.angangterm)) return;
  assign_angle_params();
}

}  // namespace varnos
