// Multipole and polarisation energy and gradient without Ewald summation:
// the dispatchers, the neighbour-list and double-loop variants, and the
// numerically differentiated Hessian rows.
//
// One pair walk (MpolePairWalk, with the group and activity rules) serves
// every variant, handing each pair to a visitor that evaluates the energy
// (empole0a/b) or the energy, forces, torques and virial (empole1a/b, and
// the Hessian's gradient without energy and virial).
#include <cmath>
#include <cstdlib>
#include <vector>

#include "electrostatics/electrostatic_terms.h"
#include "electrostatics/empole.h"
#include "electrostatics/mpole_pair_kernel.h"
#include "electrostatics/mpole_pair_walk.h"
#include "electrostatics/torques.h"
#include "energy/energy.h"
#include "energy/energy_state.h"
#include "energy/structure_services.h"
#include "energy/terms.h"
#include "forcefield/mpole_frames.h"
#include "system/atoms.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/groups.h"
#include "system/images.h"
#include "system/molecules.h"
#include "system/multipole_sites.h"
#include "system/neighbor_lists.h"
#include "system/periodic_box.h"
#include "system/term_switches.h"

namespace varnos {

namespace {

// One pair: the energies into energy_mpole and energy_polar and, with
// Grad, the inter-molecular energy, the gradients, the torques through
// torquesite and the virial; a part whose weight is 0 is not evaluated.
// With totals false only the gradients and torques (the Hessian's gradient).
template <bool Grad>
struct PairVisit {
  const std::vector<SiteMoments>& s;
  double f;
  MpolePartWeights w;
  bool mutual;
  bool totals;
  // By site: whether the torque of the second site of a pair is resolved
  // (null: always).
  const char* partner_torque = nullptr;
  void operator()(const MpolePair& p) const {
    const SiteMoments& a = s[static_cast<std::size_t>(p.i)];
    const SiteMoments& b = s[static_cast<std::size_t>(p.k)];
    double rr[6];
    bare_radial(p.r2, rr);
    PairTerms pm, pp;
    if (w.mpole != 0.0) permanent_pair<Grad>(a, b, p.r, rr, f * p.m * p.omega * p.half, pm);
    if (w.polar != 0.0)
      polar_pair<Grad>(a, b, p.r, p.r2, rr, mpole_pair_damping(p.i, p.k, p.r2), PolarScaleFactors{p.p, p.d, p.u, mutual},
                       f * p.half, pp);
    if (totals) {
      EnergyComponents& ec = energy_components;
      ec.energy_mpole += pm.energy;
      ec.energy_polar += pp.energy;
      const Array1<int>& mol = molecules.atom_molecule;
      if (Grad && mol.allocated() && mol(p.ii) != mol(p.kk)) ec.energy_intermolecular += pm.energy + pp.energy;
    }
    if constexpr (Grad) add_gradient(p, pm, pp);
  }

  void add_gradient(const MpolePair& p, const PairTerms& pm, const PairTerms& pp) const {
    EnergyGradient& eg = energy_gradient;
    FrameAtomGradients fi, fk;
    for (int c = 0; c < 3; ++c) {
      eg.gradient_mpole(c + 1, p.ii) += pm.force[c];
      eg.gradient_polar(c + 1, p.ii) += pp.force[c];
    }
    torquesite(p.i, pm.torque_i, pp.torque_i, fi);
    for (int c = 0; c < 3; ++c) {
      eg.gradient_mpole(c + 1, p.kk) -= pm.force[c];
      eg.gradient_polar(c + 1, p.kk) -= pp.force[c];
    }
    if (partner_torque == nullptr || partner_torque[p.k]) torquesite(p.k, pm.torque_k, pp.torque_k, fk);
    if (totals) add_virial(p, pm, pp, fi, fk);
  }

  // The position of a frame atom relative to its site's atom (zero for none).
  static void frame_offset(int site, int frame_atom, double d[3]) {
    bond_vector(mpole_sites.mpole_atom(site), frame_atom, d);
  }

  void add_virial(const MpolePair& p, const PairTerms& pm, const PairTerms& pp, const FrameAtomGradients& fi,
                  const FrameAtomGradients& fk) const {
    const MpoleSites& m = mpole_sites;
    double dix[3], diy[3], diz[3], dkx[3], dky[3], dkz[3];
    frame_offset(p.i, m.mpole_xaxis(p.i), dix);
    frame_offset(p.i, std::abs(m.mpole_yaxis(p.i)), diy);
    frame_offset(p.i, m.mpole_zaxis(p.i), diz);
    frame_offset(p.k, m.mpole_xaxis(p.k), dkx);
    frame_offset(p.k, std::abs(m.mpole_yaxis(p.k)), dky);
    frame_offset(p.k, m.mpole_zaxis(p.k), dkz);
    const double force[3] = {pm.force[0] + pp.force[0], pm.force[1] + pp.force[1], pm.force[2] + pp.force[2]};
    Fixed2<double, 3, 3>& vir = energy_gradient.virial;
    for (int a = 0; a < 3; ++a) {
      for (int b = 0; b <= a; ++b) {
        const double v = dix[a] * fi.x[b] + diy[a] * fi.y[b] + diz[a] * fi.z[b] + dkx[a] * fk.x[b] +
                         dky[a] * fk.y[b] + dkz[a] * fk.z[b] - p.r[a] * force[b];
        vir(a + 1, b + 1) += v;
        if (a != b) vir(b + 1, a + 1) += v;
      }
    }
  }
};

// The common start of the direct variants: frames, multipoles and induced
// dipoles of the current geometry.
void refresh_sites() {
  mpolechiral();
  mpolerotate();
  solve_induced_dipoles();
}

bool direct_polarization() { return polar_solver_settings.polarization_type == "DIRECT"; }

void energy_variant(bool use_list) {
  energy_components.energy_mpole = 0.0;
  energy_components.energy_polar = 0.0;
  refresh_sites();
  if (mpole_sites.mpole_count == 0) return;
  const std::vector<SiteMoments> s = mpole_site_moments();
  cuttaper("MPOLE ");
  MpolePairWalk walk(false, true, cutoff_state.current_cutoff_squared);
  PairVisit<false> visit{s, mpole_conversion(), MpolePartWeights{}, true, true};
  if (use_list)
    walk.list_pairs(visit);
  else
    walk.double_loop(visit);
}

void gradient_variant(bool use_list) {
  empole1_clear();
  refresh_sites();
  if (mpole_sites.mpole_count == 0) return;
  const std::vector<SiteMoments> s = mpole_site_moments();
  cuttaper("MPOLE ");
  MpolePairWalk walk(true, true, cutoff_state.current_cutoff_squared);
  PairVisit<true> visit{s, mpole_conversion(), mpole_part_weights(), !direct_polarization(), true};
  if (use_list)
    walk.list_pairs(visit);
  else
    walk.double_loop(visit);
}

}  // namespace

void empole2a(const std::vector<int>& listed, bool refresh, bool listed_atoms_only) {
  energy_gradient.gradient_mpole.fill(0.0);
  energy_gradient.gradient_polar.fill(0.0);
  if (listed.empty()) return;
  cuttaper("MPOLE ");
  if (refresh) refresh_sites();
  const std::vector<SiteMoments> s = mpole_site_moments();
  MpolePairWalk walk(true, true, cutoff_state.current_cutoff_squared);
  PairVisit<true> visit{s, mpole_conversion(), mpole_part_weights(), !direct_polarization(), false};
  // A torque moves only the atoms of its own site, so the torques of sites
  // outside the list never reach the atoms of the listed ones.
  std::vector<char> torque_sites;
  if (listed_atoms_only) {
    torque_sites.assign(static_cast<std::size_t>(mpole_sites.mpole_count) + 1, 0);
    for (const int k : listed) torque_sites[static_cast<std::size_t>(k)] = 1;
    visit.partner_torque = torque_sites.data();
  }
  walk.listed_pairs(listed, visit);
  if (!term_switches.mpoleterm) energy_gradient.gradient_mpole.fill(0.0);
  if (!term_switches.polarizeterm) energy_gradient.gradient_polar.fill(0.0);
}

void empole0a() { energy_variant(false); }
void empole0b() { energy_variant(true); }
void empole1a() { gradient_variant(false); }
void empole1b() { gradient_variant(true); }

void empole() {
  const CutoffSettings& cs = cutoff_settings;
  if (cs.use_ewald)
    cs.use_mpole_list ? empole0d() : empole0c();
  else
    cs.use_mpole_list ? empole0b() : empole0a();
  empole_switch_tail();
}

void empole1() {
  const CutoffSettings& cs = cutoff_settings;
  if (cs.use_ewald)
    cs.use_mpole_list ? empole1d() : empole1c();
  else
    cs.use_mpole_list ? empole1b() : empole1a();
  empole1_switch_tail();
}

// Hessian rows of atom i by differences of the direct gradient: central
// differences over all sites with refreshed frames and dipoles up to 100
// atoms, forward differences over the sites that atom i helps to define
// above that.  Inside a Hessian pass whose dipole response serves, the
// dipoles of the displaced structures come from it (registered by the polarisation subsystem).
void empole2(int i) {
  if (multipole_response_rows(i)) return;
  const MpoleSites& m = mpole_sites;
  const int n = atom_table.atom_count;
  const bool central = n <= MPOLE_CENTRAL_ATOMS;
  std::vector<int> listed;
  for (int k = 1; k <= m.mpole_count; ++k)
    if (central || i == m.mpole_atom(k) || i == m.mpole_zaxis(k) || i == m.mpole_xaxis(k) || i == m.mpole_yaxis(k))
      listed.push_back(k);
  const EnergyGradient& eg = energy_gradient;
  std::vector<double> reference(3 * static_cast<std::size_t>(n), 0.0);
  const auto take_reference = [&] {
    for (int k = 1; k <= n; ++k)
      for (int j = 1; j <= 3; ++j)
        reference[3 * static_cast<std::size_t>(k - 1) + static_cast<std::size_t>(j - 1)] =
            eg.gradient_mpole(j, k) + eg.gradient_polar(j, k);
  };
  if (!central) {
    // The multipoles of the entry geometry serve every displacement; a run
    // whose first evaluation is this one rotates them here.
    const Array2<double>& g = global_multipoles.mpole_global;
    if (!g.allocated() || g.size2() < m.mpole_count) {
      mpolechiral();
      mpolerotate();
    }
    empole2a(listed, false);
    take_reference();
  }
  Array1<double>* coords[3] = {&atom_table.x, &atom_table.y, &atom_table.z};
  Array2<double>* rows[3] = {&hessian_rows.hessian_x, &hessian_rows.hessian_y, &hessian_rows.hessian_z};
  for (int axis = 0; axis < 3; ++axis) {
    double& c = (*coords[axis])(i);
    const double saved = c;
    if (central) {
      c = saved - 5.0e-6;
      empole2a(listed, true);
      take_reference();
    }
    c = c + 1.0e-5;
    empole2a(listed, central);
    c = saved;
    Array2<double>& h = *rows[axis];
    for (int k = 1; k <= n; ++k)
      for (int j = 1; j <= 3; ++j)
        h(j, k) += ((eg.gradient_mpole(j, k) + eg.gradient_polar(j, k)) -
                    reference[3 * static_cast<std::size_t>(k - 1) + static_cast<std::size_t>(j - 1)]) *
                   99999.99999999999;
  }
}

}  // namespace varnos
