// The walk over multipole site pairs that the direct sums and the Ewald real
// space share: it sets the pair-scale arrays of the outer site, applies the
// group and activity rules when the sum has them, forms the imaged pair
// vector and hands each pair within the cut-off to a visitor, from the
// neighbour list or from the double loop with its replica pass.
#pragma once

#include <cstddef>
#include <vector>

#include "electrostatics/empole.h"
#include "system/atoms.h"
#include "system/groups.h"
#include "system/images.h"
#include "system/multipole_sites.h"
#include "system/neighbor_lists.h"
#include "system/periodic_box.h"

namespace varnos {

// One pair handed to a visitor: sites i and k, their atoms, the imaged vector
// from i's atom to k's, the four scale factors, the group weight and the
// weight of the pair (1/2 for a site with its own image).
struct MpolePair {
  int i, k, ii, kk;
  double r[3], r2;
  double m, p, d, u;
  double omega, half;
};

class MpolePairWalk {
 public:
  // group_scales: the direct and mutual factors of the polarisation groups
  // are set (MpolePairScales::set_site); admission: group weights and the
  // activity of the sites apply (without, every pair counts at weight 1).
  // The cut-off is the current one of cutoff_squared.
  MpolePairWalk(bool group_scales, bool admission, double cutoff_squared)
      : groups_(group_scales), admission_(admission), cut2_(cutoff_squared) {
    scales_.allocate(atom_table.atom_count);
    if (!admission) return;
    const int n = mpole_sites.mpole_count;
    active_.assign(static_cast<std::size_t>(n) + 1, 0);
    for (int k = 1; k <= n; ++k) active_[static_cast<std::size_t>(k)] = mpole_site_active(k);
  }

  // The pairs of site i with the sites of its neighbour-list row.
  template <class Visit>
  void list_site(int i, Visit& visit) {
    const NeighborLists& nl = neighbor_lists;
    const int ii = mpole_sites.mpole_atom(i);
    scales_.set_site(ii, false, groups_);
    const int count = nl.mpole_list_count(i);
    const int* row = count > 0 ? nl.mpole_list.column(i) : nullptr;
    for (int n = 0; n < count; ++n) central_pair(i, row[n], visit);
    scales_.reset_site(ii, groups_);
  }

  template <class Visit>
  void list_pairs(Visit& visit) {
    for (int i = 1; i <= mpole_sites.mpole_count; ++i) list_site(i, visit);
  }

  // Every pair once at the minimum image, then, when the cut-off reaches
  // beyond the cell, the replica images.
  template <class Visit>
  void double_loop(Visit& visit) {
    const int count = mpole_sites.mpole_count;
    for (int i = 1; i < count; ++i) {
      const int ii = mpole_sites.mpole_atom(i);
      scales_.set_site(ii, false, groups_);
      for (int k = i + 1; k <= count; ++k) central_pair(i, k, visit);
      scales_.reset_site(ii, groups_);
    }
    if (periodic_box.use_replicas) replica_pass(visit);
  }

  // The pairs in which a listed site (ascending) takes part, each once, from
  // the lower-numbered listed site, at the minimum image.
  template <class Visit>
  void listed_pairs(const std::vector<int>& listed, Visit& visit) {
    const int count = mpole_sites.mpole_count;
    std::vector<char> in_list(static_cast<std::size_t>(count) + 1, 0);
    for (int s : listed) in_list[static_cast<std::size_t>(s)] = 1;
    for (int i : listed) {
      const int ii = mpole_sites.mpole_atom(i);
      scales_.set_site(ii, false, groups_);
      for (int k = 1; k <= count; ++k)
        if (k > i || (k < i && !in_list[static_cast<std::size_t>(k)])) central_pair(i, k, visit);
      scales_.reset_site(ii, groups_);
    }
  }

 private:
  static void separation(int ii, int kk, double r[3]) {
    const AtomTable& t = atom_table;
    r[0] = t.x(kk) - t.x(ii);
    r[1] = t.y(kk) - t.y(ii);
    r[2] = t.z(kk) - t.z(ii);
  }

  template <class Visit>
  void central_pair(int i, int k, Visit& visit) {
    MpolePair p;
    if (!admit(i, k, true, p)) return;
    separation(p.ii, p.kk, p.r);
    if (periodic_box.use_periodic) minimage(p.r[0], p.r[1], p.r[2]);
    p.r2 = p.r[0] * p.r[0] + p.r[1] * p.r[1] + p.r[2] * p.r[2];
    if (p.r2 > cut2_) return;
    const std::size_t kk = static_cast<std::size_t>(p.kk);
    p.m = scales_.mpole[kk];
    p.p = scales_.polar[kk];
    p.d = scales_.direct[kk];
    p.u = scales_.mutual[kk];
    p.half = 1.0;
    visit(p);
  }

  // A site with every site from itself upward in every replica cell; the
  // bonded factors hold only for a polymer image within the polymer cut-off.
  template <class Visit>
  void replica_pass(Visit& visit) {
    const int count = mpole_sites.mpole_count;
    const PeriodicBox& b = periodic_box;
    for (int i = 1; i <= count; ++i) {
      const int ii = mpole_sites.mpole_atom(i);
      scales_.set_site(ii, true, groups_);
      for (int k = i; k <= count; ++k) {
        MpolePair p;
        if (!admit(i, k, false, p)) continue;
        const std::size_t kk = static_cast<std::size_t>(p.kk);
        p.half = p.kk == p.ii ? 0.5 : 1.0;
        for (int c = 1; c <= replica_cells.replica_count; ++c) {
          separation(p.ii, p.kk, p.r);
          replimage(p.r[0], p.r[1], p.r[2], c);
          p.r2 = p.r[0] * p.r[0] + p.r[1] * p.r[1] + p.r[2] * p.r[2];
          if (p.r2 > cut2_) continue;
          const bool bonded = b.use_polymer && p.r2 <= b.polymer_cutoff_squared;
          p.m = bonded ? scales_.mpole[kk] : 1.0;
          p.p = bonded ? scales_.polar[kk] : 1.0;
          p.d = bonded ? scales_.direct[kk] : 1.0;
          p.u = bonded ? scales_.mutual[kk] : 1.0;
          visit(p);
        }
      }
      scales_.reset_site(ii, groups_);
    }
  }

  // Group weight and activity; the keep flag of the groups counts only under
  // GROUP-INTRA and never in the replica pass.
  bool admit(int i, int k, bool use_keep, MpolePair& p) const {
    p.i = i;
    p.k = k;
    p.ii = mpole_sites.mpole_atom(i);
    p.kk = mpole_sites.mpole_atom(k);
    p.omega = 1.0;
    if (!admission_) return true;
    if (atom_groups.use_groups) {
      bool keep = true;
      groupweight(keep, p.omega, p.ii, p.kk);
      if (use_keep && atom_groups.use_intra_groups && !keep) return false;
    }
    return active_[static_cast<std::size_t>(i)] || active_[static_cast<std::size_t>(k)];
  }

  MpolePairScales scales_;
  std::vector<char> active_;  // by site, index 0 unused
  bool groups_, admission_;
  double cut2_;
};

}  // namespace varnos
