/*
 * Turns the term lists of the force field and the restraints into one cached, file-wide table that
 * answers two questions: which terms contain an atom, and which atoms a term holds. A refresh
 * first flattens each kind's current atoms into a scratch list, compares that with the cached
 * list, and regroups the terms by atom where the two differ. The lookups do no building of their
 * own and return views into the cached vectors, so a refresh has to come before them and finish
 * before rows are read.
 */
#include "energy/hessian_index.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

#include "forcefield/valence_params.h"
#include "frame/run_control.h"
#include "system/atoms.h"
#include "system/nonbonded_sites.h"
#include "system/topology.h"

namespace varnos {

namespace {

// The enumerator count stands last, so its value is the number of kinds before it. A new kind goes
// ahead of it and needs its own case in current_atoms.
constexpr int KINDS = static_cast<int>(HessianTermKind::count);

// One kind: the atoms of every term (width places per term, 0 = unused) and,
// per atom, the terms that contain it in compressed rows.
struct KindIndex {
  // Zero until the first refresh; afterwards the divisor that recovers the number of terms from
  // the flat atom list.
  int width = 0;
  std::vector<int> atoms;  // (width, term) flattened, term 1 at the front
  std::vector<int> start;  // start[a] .. start[a + 1] - 1 are the positions of atom a's terms
  std::vector<int> terms;
};

struct TermIndex {
  // The value -1 matches no real atom count, so the first refresh builds every kind, and until
  // then hessian_terms_of finds every atom out of range and returns an empty span.
  int atom_count = -1;
  std::array<KindIndex, KINDS> kinds;
  std::vector<int> scratch;  // the current atoms of a kind, compared with the cached ones
};
TermIndex term_index;
// Putting back a fresh TermIndex also restores the atom count of -1, which forces a full rebuild
// at the next refresh.
const RunReset kRunReset([] { term_index = TermIndex{}; });

// A value of an index table, or 0 when the position lies outside the table
// (a term that refers to a missing item then simply has fewer atoms).
int entry(const Array2<int>& a, int i, int j) {
  if (!a.allocated() || i < a.lower1() || i > a.upper1() || j < a.lower2() || j > a.upper2()) return 0;
  return a(i, j);
}
int entry(const Array1<int>& a, int i) {
  if (!a.allocated() || i < a.lower() || i > a.upper()) return 0;
  return a(i);
}

// Writes the atoms of every term of one kind into out (width places per term).
void current_atoms(HessianTermKind kind, std::vector<int>& out, int& width) {
  // Each case has to set width to exactly the number of places it writes per term, because terms
  // are later located by multiplying with width. Missing atoms are written as 0, never dropped, to
  // keep that spacing.
  out.clear();
  auto term = [&](std::initializer_list<int> at) {
    for (int a : at) out.push_back(a);
  };
  const Restraints& rs = restraints;
  switch (kind) {
    case HessianTermKind::bond:
      width = 2;
      for (int t = 1; t <= bond_list.bond_count; ++t)
        term({entry(bond_list.bond_atoms, 1, t), entry(bond_list.bond_atoms, 2, t)});
      break;
    case HessianTermKind::angle: {
      width = 4;
      const Array2<int>& an = angle_list.angle_atoms;
      for (int t = 1; t <= angle_list.angle_count; ++t)
        term({entry(an, 1, t), entry(an, 2, t), entry(an, 3, t), entry(an, 4, t)});
      break;
    }
    case HessianTermKind::strbnd: {
      width = 3;
      const Array2<int>& an = angle_list.angle_atoms;
      for (int t = 1; t <= strbnd_terms.strbnd_count; ++t) {
        // The term names an angle, and the atoms come from the angle table. Storing the resolved
        // atoms means that a change in either table shows up in the comparison made by the
        // refresh.
        const int j = entry(strbnd_terms.strbnd_list, 1, t);
        term({entry(an, 1, j), entry(an, 2, j), entry(an, 3, j)});
      }
      break;
    }
    case HessianTermKind::urey:
      width = 2;
      for (int t = 1; t <= urey_terms.urey_count; ++t)
        term({entry(urey_terms.urey_list, 1, t), entry(urey_terms.urey_list, 3, t)});
      break;
    case HessianTermKind::angang: {
      width = 5;
      const Array2<int>& an = angle_list.angle_atoms;
      for (int t = 1; t <= angang_terms.angang_count; ++t) {
        const int j1 = entry(angang_terms.angang_list, 1, t), j2 = entry(angang_terms.angang_list, 2, t);
        // The middle place of the second angle is not stored, so an atom there is indexed under
        // this term only if it also stands in one of the five places.
        term({entry(an, 1, j1), entry(an, 2, j1), entry(an, 3, j1), entry(an, 1, j2), entry(an, 3, j2)});
      }
      break;
    }
    case HessianTermKind::opbend: {
      width = 4;
      const Array2<int>& an = angle_list.angle_atoms;
      for (int t = 1; t <= opbend_terms.opbend_count; ++t) {
        const int j = entry(opbend_terms.opbend_list, t);
        term({entry(an, 1, j), entry(an, 2, j), entry(an, 3, j), entry(an, 4, j)});
      }
      break;
    }
    case HessianTermKind::opdist:
    case HessianTermKind::improp:
    case HessianTermKind::imptor:
    case HessianTermKind::tors:
    case HessianTermKind::restors:
    case HessianTermKind::chiral: {
      width = 4;
      const Array2<int>* list = nullptr;
      int count = 0;
      switch (kind) {
        case HessianTermKind::opdist:
          list = &opdist_terms.opdist_list, count = opdist_terms.opdist_count;
          break;
        case HessianTermKind::improp:
          list = &improp_terms.improp_list, count = improp_terms.improp_count;
          break;
        case HessianTermKind::imptor:
          list = &imptor_terms.imptor_list, count = imptor_terms.imptor_count;
          break;
        case HessianTermKind::tors:
          list = &torsion_list.torsion_atoms, count = torsion_list.torsion_count;
          break;
        case HessianTermKind::restors:
          list = &rs.restors_atoms, count = rs.restors_count;
          break;
        // Only chiral gets here, since the outer case labels admit no other kind without a label
        // of its own above.
        default:
          list = &rs.chiral_atoms, count = rs.chiral_count;
          break;
      }
      for (int t = 1; t <= count; ++t)
        term({entry(*list, 1, t), entry(*list, 2, t), entry(*list, 3, t), entry(*list, 4, t)});
      break;
    }
    case HessianTermKind::pitors: {
      width = 6;
      const Array2<int>& pl = pitors_terms.pitors_list;
      for (int t = 1; t <= pitors_terms.pitors_count; ++t)
        term({entry(pl, 1, t), entry(pl, 2, t), entry(pl, 3, t), entry(pl, 4, t), entry(pl, 5, t), entry(pl, 6, t)});
      break;
    }
    case HessianTermKind::strtor: {
      width = 4;
      const Array2<int>& ta = torsion_list.torsion_atoms;
      for (int t = 1; t <= strtor_terms.strtor_count; ++t) {
        const int j = entry(strtor_terms.strtor_list, 1, t);
        term({entry(ta, 1, j), entry(ta, 2, j), entry(ta, 3, j), entry(ta, 4, j)});
      }
      break;
    }
    case HessianTermKind::tortor: {
      width = 5;
      const Array2<int>& ba = bitorsion_list.bitorsion_atoms;
      for (int t = 1; t <= tortor_terms.tortor_count; ++t) {
        const int j = entry(tortor_terms.tortor_list, 1, t);
        term({entry(ba, 1, j), entry(ba, 2, j), entry(ba, 3, j), entry(ba, 4, j), entry(ba, 5, j)});
      }
      break;
    }
    case HessianTermKind::respos:
      width = 1;
      for (int t = 1; t <= rs.respos_count; ++t) term({entry(rs.respos_atom, t)});
      break;
    case HessianTermKind::resdist:
      width = 2;
      for (int t = 1; t <= rs.resdist_count; ++t)
        term({entry(rs.resdist_atoms, 1, t), entry(rs.resdist_atoms, 2, t)});
      break;
    case HessianTermKind::resangle:
      width = 3;
      for (int t = 1; t <= rs.resangle_count; ++t)
        term({entry(rs.resangle_atoms, 1, t), entry(rs.resangle_atoms, 2, t), entry(rs.resangle_atoms, 3, t)});
      break;
    case HessianTermKind::count:
      width = 1;
      break;
  }
}

// Compressed rows of one kind: every term under each of its distinct atoms,
// in ascending term order.
void build_rows(KindIndex& k, int n) {
  const int count = k.width == 0 ? 0 : static_cast<int>(k.atoms.size()) / k.width;
  // Two places more than the atom count: atoms are numbered from 1, and the last atom needs a
  // following entry to mark the end of its terms.
  k.start.assign(n + 2, 0);
  auto for_each_member = [&](int t, auto&& visit) {
    const int* at = k.atoms.data() + static_cast<long>(t - 1) * k.width;
    for (int s = 0; s < k.width; ++s) {
      const int a = at[s];
      // Skips the unused places marked 0 and atom numbers beyond the table, which would index
      // outside start.
      if (a < 1 || a > n) continue;
      if (std::find(at, at + s, a) != at + s) continue;  // an atom in two places counts once
      visit(a);
    }
  };
  // Counts go one place further on, under a + 1, so that the running sum below leaves in start[a]
  // the number of entries of all earlier atoms. With three atoms and bonds 1-2 and 2-3, start[1]
  // to start[4] become 0, 1, 3, 4 and terms becomes 1, 1, 2, 2.
  for (int t = 1; t <= count; ++t) for_each_member(t, [&](int a) { ++k.start[a + 1]; });
  k.start[0] = k.start[1] = 0;
  for (int a = 1; a <= n; ++a) k.start[a + 1] += k.start[a];
  k.terms.assign(k.start[n + 1], 0);
  // A moving copy of the start positions, since start itself must stay intact for the lookups.
  // Taking the terms in ascending order here is what makes each atom's list ascending.
  std::vector<int> fill(k.start.begin(), k.start.end() - 1);
  for (int t = 1; t <= count; ++t) for_each_member(t, [&](int a) { k.terms[fill[a]++] = t; });
}

}  // namespace

void refresh_hessian_term_index() {
  TermIndex& ix = term_index;
  const int n = atom_table.atom_count;
  const bool resized = n != ix.atom_count;
  ix.atom_count = n;
  for (int kind = 0; kind < KINDS; ++kind) {
    KindIndex& k = ix.kinds[kind];
    int width = 0;
    current_atoms(static_cast<HessianTermKind>(kind), ix.scratch, width);
    // A new atom count forces a rebuild even when the atoms agree, because start is sized by it
    // and the range check on atoms depends on it.
    if (!resized && width == k.width && ix.scratch == k.atoms) continue;
    k.width = width;
    // The swap hands the old list to scratch, whose storage the next kind reuses after clearing
    // it.
    k.atoms.swap(ix.scratch);
    build_rows(k, n);
  }
}

std::span<const int> hessian_terms_of(HessianTermKind kind, int atom) {
  const KindIndex& k = term_index.kinds[static_cast<int>(kind)];
  if (atom < 1 || atom > term_index.atom_count) return {};
  // The view stays valid until a refresh rebuilds this kind. An atom without terms has equal start
  // positions and gives an empty span.
  return {k.terms.data() + k.start[atom], static_cast<std::size_t>(k.start[atom + 1] - k.start[atom])};
}

std::span<const int> hessian_term_atoms(HessianTermKind kind, int term) {
  const KindIndex& k = term_index.kinds[static_cast<int>(kind)];
  // Terms count from 1 and the number is not checked, so it should come from hessian_terms_of or
  // lie within the term list. With width 4, term 3 covers positions 8 to 11.
  return {k.atoms.data() + static_cast<long>(term - 1) * k.width, static_cast<std::size_t>(k.width)};
}

}  // namespace varnos
