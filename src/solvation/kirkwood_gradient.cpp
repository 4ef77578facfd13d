// Generalized Kirkwood electrostatic gradient: the energy of egk with its
// Cartesian forces, torques on the permanent multipoles, derivatives with
// respect to the Born radii, virial and inter-molecular share.  The rows of
// pairs run in the walk's fixed blocks on the threads of the run, each block
// with sums of its own, merged in block order.
//
// The pair form is bilinear in the moments of the two sites and linear in
// its tables, so each derivative is the same contraction with other tables:
// the separation derivative along an axis uses every entry's derivative along
// that axis (first derivatives become second, second become third), the
// Born-radius derivative uses the derivative of every radial entry with
// respect to Ra Rb, and a torque comes from the derivatives with respect to
// the rotated site's moments.
//
// Forces, torques and Born-radius derivatives of the induced dipoles follow
// G = [P(Mi, Sk) + P(Si, Mk)] / 2 + m [P(Di, Pk) + P(Pi, Dk)] / 2 with S = D + P
// the sum of the solvated d and p dipoles and m = 1 under mutual polarisation
// (the induced dipoles' own interaction in the reaction field); the energy
// uses the d dipoles alone.
#include <string>
#include <vector>

#include "electrostatics/torques.h"
#include "energy/energy.h"
#include "forcefield/solvation_tables.h"
#include "solvation/kirkwood_energy.h"
#include "solvation/kirkwood_pair.h"
#include "system/atoms.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/groups.h"
#include "system/molecules.h"
#include "system/multipole_sites.h"

namespace varnos {
namespace {

// The least pairs of a block of the gradient walk (a few microseconds each).
constexpr double kGradientPairsPerBlock = 2000.0;

using namespace kirkwood;

// Torque -dE/d(theta) on a site with dipole u and quadrupole q (weighted
// components) from the derivatives of E with respect to its weighted moments
// dm: F = dm[1..3] and K the symmetric matrix of dm[4..9], the off-diagonal
// entries of K being half the derivatives with respect to the plain
// off-diagonal components.  tau = -(u x F) - 2 axial(QK).
void site_torque(const double m[10], const double dm[10], double scale, double tau[3]) {
  const double* u = m + 1;
  const double* F = dm + 1;
  const double Q[3][3] = {{m[4], 0.5 * m[5], 0.5 * m[6]}, {0.5 * m[5], m[7], 0.5 * m[8]}, {0.5 * m[6], 0.5 * m[8], m[9]}};
  const double K[3][3] = {{dm[4], dm[5], dm[6]}, {dm[5], dm[7], dm[8]}, {dm[6], dm[8], dm[9]}};
  double QK[3][3];
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) QK[a][b] = Q[a][0] * K[0][b] + Q[a][1] * K[1][b] + Q[a][2] * K[2][b];
  tau[0] = scale * -(u[1] * F[2] - u[2] * F[1] + 2.0 * (QK[1][2] - QK[2][1]));
  tau[1] = scale * -(u[2] * F[0] - u[0] * F[2] + 2.0 * (QK[2][0] - QK[0][2]));
  tau[2] = scale * -(u[0] * F[1] - u[1] * F[0] + 2.0 * (QK[0][1] - QK[1][0]));
}

// The dipoles of one pair: solvated d and p sets and their sums.
struct PairDipoles {
  double di[3], dk[3], pi[3], pk[3], si[3], sk[3];
};

// e = P(Mi, Mk) and the induced derivative function G of one set of tables
// (only the dipole rows of h si enter G).
struct PairValues {
  double e, G;
};

PairValues pair_values(const Tables h, const Moments& si, const Moments& mk, const PairDipoles& u, bool mutual) {
  double hk[10];
  apply(h, mk.m, hk);
  double hi[3];
  for (int a = 0; a < 3; ++a) hi[a] = dot10(h[1 + a], si.m);
  PairValues v;
  v.e = dot10(si.m, hk);
  v.G = 0.5 * (dot3(hi, u.sk) - dot3(u.si, hk + 1));
  if (mutual) v.G += 0.5 * (dipole_pair(h, u.di, u.pk) + dipole_pair(h, u.pi, u.dk));
  return v;
}

void add3(Array2<double>& t, int site, const double v[3]) {
  for (int j = 0; j < 3; ++j) t(1 + j, site) += v[j];
}

bool is_mutual(const std::string& type) {
  const std::size_t end = type.find_last_not_of(' ');
  return type.substr(0, end == std::string::npos ? 0 : end + 1) == "MUTUAL";
}

// What one thread adds besides the sums of the pair walk: dE/dR of the
// permanent and of the induced part by atom, and the permanent and induced
// torques by site.
struct ThreadOutputs {
  double* drb = nullptr;  // index from 1
  double* dpb = nullptr;
  Array2<double>* tperm = nullptr;
  Array2<double>* tind = nullptr;
};

// The per-thread arrays behind ThreadOutputs, kept between calls.
struct GradientWork {
  std::vector<std::vector<double>> drb, dpb;
  std::vector<Array2<double>> tperm, tind;
  std::vector<ThreadOutputs> out;
};
GradientWork gradient_work;

// The constants of one gradient evaluation.
struct Call {
  Dielectric f;
  double cut2, c;
  bool mutual, groups;
  const int* molecule;  // index from 1
  const std::vector<SiteData>* site;
};

// The pairs of site i with the sites k >= i (itself at half weight).
void gradient_row(const Call& call, int i, ThreadOutputs& out, pairs::PairSums& sums) {
  const Dielectric& f = call.f;
  const std::vector<SiteData>& site = *call.site;
  const int n = static_cast<int>(site.size()) - 1;
  const bool groups = call.groups;
  Radial rad;
  Monomials q;
  FullTables g, gb;
  Tables h, hd[3], hb;
  double b[6][4] = {};
  double hi[10], hk[10], r[3], r2, w;
  PairDipoles u;
  const SiteData& sa = site[i];
  const int a = sa.atom;
  const Moments &mi = sa.m, &si = sa.s;
  for (int j = 0; j < 3; ++j) u.di[j] = sa.d[j], u.pi[j] = sa.p[j], u.si[j] = u.di[j] + u.pi[j];
  for (int k = i; k <= n; ++k) {
    const SiteData& sb = site[k];
    const int bk = sb.atom;
    if (!select_pair(a, bk, call.cut2, r, r2, w)) continue;
    const Moments& mk = sb.m;
    for (int j = 0; j < 3; ++j) u.dk[j] = sb.d[j], u.pk[j] = sb.p[j], u.sk[j] = u.dk[j] + u.pk[j];
    const double Ra = sa.born, Rb = sb.born;
    const bool self = a == bk;

    radial(r2, Ra, Rb, call.c, rad);
    monomials(r, q);
    if (self)
      source_tables<10>(q, rad.a, f.fc, f.fd, f.fq, g);
    else
      source_tables<20>(q, rad.a, f.fc, f.fd, f.fq, g);
    symmetrize<NO_AXIS>(g, h);
    born_radial(r2, call.c, rad, b);
    source_tables<10>(q, b, f.fc, f.fd, f.fq, gb);
    symmetrize<NO_AXIS>(gb, hb);
    if (!self) {
      symmetrize<0>(g, hd[0]);
      symmetrize<1>(g, hd[1]);
      symmetrize<2>(g, hd[2]);
    }

    // Energies and moment derivatives at the pair's separation.
    double e, ei;
    pair_energies(h, si, mk, u.di, u.dk, hi, hk, e, ei);
    const double scale = groups ? w : 1.0;
    // Derivatives of G with respect to the weighted permanent moments: half
    // of h S at site i (dipole sign of site i) and half of -h S at site k.
    double gi[10], gk[10];
    apply_dipole(h, u.sk, gi);
    apply_dipole(h, u.si, gk);
    for (int j = 0; j < 10; ++j) gi[j] *= 0.5, gk[j] *= -0.5;
    for (int j = 1; j <= 3; ++j) gi[j] = -gi[j];
    double taui[3], tauk[3];
    site_torque(mi.m, gi, scale, taui);
    site_torque(mk.m, gk, scale, tauk);

    const PairValues vb = pair_values(hb, si, mk, u, call.mutual);
    const double counted = counted_energy(e, ei, groups, w, self);
    sums.energy += counted;
    if (self) {
      out.drb[a] += scale * Ra * vb.e;
      out.dpb[a] += scale * Ra * vb.G;
      for (int j = 0; j < 3; ++j) taui[j] = 0.5 * (taui[j] + tauk[j]);
      add3(*out.tind, i, taui);
      continue;
    }
    if (call.molecule[a] != call.molecule[bk]) sums.inter += counted;
    out.drb[a] += scale * Rb * vb.e;
    out.drb[bk] += scale * Ra * vb.e;
    out.dpb[a] += scale * Rb * vb.G;
    out.dpb[bk] += scale * Ra * vb.G;

    // Permanent torques: dE/dMi = S h Mk at site i, h S Mi at site k.
    for (int j = 1; j <= 3; ++j) hk[j] = -hk[j];
    double pti[3], ptk[3];
    site_torque(mi.m, hk, scale, pti);
    site_torque(mk.m, hi, scale, ptk);
    add3(*out.tperm, i, pti);
    add3(*out.tperm, k, ptk);
    add3(*out.tind, i, taui);
    add3(*out.tind, k, tauk);

    double d[3], p[3];
    for (int axis = 0; axis < 3; ++axis) {
      const PairValues vd = pair_values(hd[axis], si, mk, u, call.mutual);
      d[axis] = scale * vd.e;
      p[axis] = scale * vd.G;
    }
    // The pair force on atom b is d + p, and its negative on atom a.
    double* grad_a = sums.grad + 3L * (a - 1);
    double* grad_b = sums.grad + 3L * (bk - 1);
    for (int j = 0; j < 3; ++j) {
      grad_b[j] += d[j] + p[j];
      grad_a[j] -= d[j] + p[j];
    }
    sums.vxx += r[0] * d[0], sums.vyx += r[1] * d[0], sums.vzx += r[2] * d[0];
    sums.vyy += r[1] * d[1], sums.vzy += r[2] * d[1], sums.vzz += r[2] * d[2];
  }
}

}  // namespace

void egk1() {
  const int n = mpole_sites.mpole_count;
  if (n == 0) return;
  const int atoms = atom_table.atom_count;
  // The multipoles in the global frame first, then the site data.
  const Dielectric f = setup();
  const std::vector<SiteData> site = gather_sites();
  const Call call{f,
                  cutoff_state.current_cutoff_squared,
                  solvation_atoms.gk_mixing,
                  is_mutual(polar_solver_settings.polarization_type),
                  atom_groups.use_groups,
                  molecules.atom_molecule.data() - 1,
                  &site};
  Array1<double>& drb = born_radii.born_deriv;
  Array1<double>& dpb = born_radii.born_deriv_polar;
  Array2<double>& grad = energy_gradient.gradient_solv;
  Array2<double> tperm(3, atoms, 0.0), tind(3, atoms, 0.0);

  // One block adds to the shared arrays as the pairs come; several add to
  // arrays of their own, summed afterwards in block order.
  const int threads = pair_threads(n);
  const int parts = plan_rows(n, kGradientPairsPerBlock, 11L * atoms);
  GradientWork& w = gradient_work;
  w.out.assign(parts, ThreadOutputs{});
  if (parts == 1) {
    w.out[0] = {drb.data() - 1, dpb.data() - 1, &tperm, &tind};
  } else {
    w.drb.resize(parts);
    w.dpb.resize(parts);
    w.tperm.resize(parts);
    w.tind.resize(parts);
    for (int t = 0; t < parts; ++t) {
      w.drb[t].assign(atoms + 1, 0.0);
      w.dpb[t].assign(atoms + 1, 0.0);
      w.tperm[t].assign(3, atoms, 0.0);
      w.tind[t].assign(3, atoms, 0.0);
      w.out[t] = {w.drb[t].data(), w.dpb[t].data(), &w.tperm[t], &w.tind[t]};
    }
  }
  pairs::PairSums sums;
  sums.energy = energy_components.energy_solv;
  sums.inter = energy_components.energy_intermolecular;
  sums.grad = grad.data();
  for_each_row(threads, sums, [&](int i, int part, pairs::PairSums& s) { gradient_row(call, i, w.out[part], s); });
  if (parts > 1) {
    for (int a = 1; a <= atoms; ++a) {
      double sr = drb(a), sp = dpb(a);
      for (int t = 0; t < parts; ++t) sr += w.drb[t][a], sp += w.dpb[t][a];
      drb(a) = sr, dpb(a) = sp;
    }
    for (int s = 1; s <= atoms; ++s)
      for (int j = 1; j <= 3; ++j) {
        double sp = 0.0, si = 0.0;
        for (int t = 0; t < parts; ++t) sp += w.tperm[t](j, s), si += w.tind[t](j, s);
        tperm(j, s) = sp, tind(j, s) = si;
      }
  }
  energy_components.energy_solv = sums.energy;
  energy_components.energy_intermolecular = sums.inter;
  sums.add_virial_to(energy_gradient.virial);
  torqueall(tperm, grad);
  torqueall(tind, grad);
}

}  // namespace varnos
