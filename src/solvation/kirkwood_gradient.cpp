// Generalized Kirkwood electrostatic gradient: the energy of egk with its
// Cartesian forces, torques on the permanent multipoles, derivatives with
// respect to the Born radii, virial and inter-molecular share.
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
#include "forcefield/ff_settings.h"
#include "forcefield/multipole_sites.h"
#include "solvation/kirkwood_energy.h"
#include "solvation/kirkwood_pair.h"
#include "solvation/solvation_tables.h"
#include "system/atoms.h"
#include "system/cutoffs.h"
#include "system/groups.h"
#include "system/molecules.h"

namespace varnos {
namespace {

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

}  // namespace

void egk1() {
  const int n = mpole_sites.mpole_count;
  if (n == 0) return;
  const Dielectric f = setup();
  const double cut2 = cutoff_state.current_cutoff_squared;
  const double c = solvation_atoms.gk_mixing;
  const bool mutual = is_mutual(polar_solver_settings.polarization_type);
  const bool groups = atom_groups.use_groups;
  const Array1<int>& molecule = molecules.atom_molecule;
  Array1<double>& drb = born_radii.born_deriv;
  Array1<double>& dpb = born_radii.born_deriv_polar;
  Array2<double>& grad = energy_gradient.gradient_solv;
  auto& vir = energy_gradient.virial;
  Array2<double> tperm(3, atom_table.atom_count, 0.0), tind(3, atom_table.atom_count, 0.0);
  const std::vector<SiteData> site = gather_sites();

  Radial rad;
  Monomials q;
  FullTables g, gb;
  Tables h, hd[3], hb;
  double b[6][4] = {};
  double hi[10], hk[10], r[3], r2, w;
  PairDipoles u;
  for (int i = 1; i <= n; ++i) {
    const SiteData& sa = site[i];
    const int a = sa.atom;
    const Moments &mi = sa.m, &si = sa.s;
    for (int j = 0; j < 3; ++j) u.di[j] = sa.d[j], u.pi[j] = sa.p[j], u.si[j] = u.di[j] + u.pi[j];
    for (int k = i; k <= n; ++k) {
      const SiteData& sb = site[k];
      const int bk = sb.atom;
      if (!select_pair(a, bk, cut2, r, r2, w)) continue;
      const Moments& mk = sb.m;
      for (int j = 0; j < 3; ++j) u.dk[j] = sb.d[j], u.pk[j] = sb.p[j], u.sk[j] = u.dk[j] + u.pk[j];
      const double Ra = sa.born, Rb = sb.born;
      const bool self = a == bk;

      radial(r2, Ra, Rb, c, rad);
      monomials(r, q);
      if (self)
        source_tables<10>(q, rad.a, f.fc, f.fd, f.fq, g);
      else
        source_tables<20>(q, rad.a, f.fc, f.fd, f.fq, g);
      symmetrize<NO_AXIS>(g, h);
      born_radial(r2, c, rad, b);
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

      const PairValues vb = pair_values(hb, si, mk, u, mutual);
      const double counted = counted_energy(e, ei, groups, w, self);
      energy_components.energy_solv += counted;
      if (self) {
        drb(a) += scale * Ra * vb.e;
        dpb(a) += scale * Ra * vb.G;
        for (int j = 0; j < 3; ++j) taui[j] = 0.5 * (taui[j] + tauk[j]);
        add3(tind, i, taui);
        continue;
      }
      if (molecule(a) != molecule(bk)) energy_components.energy_intermolecular += counted;
      drb(a) += scale * Rb * vb.e;
      drb(bk) += scale * Ra * vb.e;
      dpb(a) += scale * Rb * vb.G;
      dpb(bk) += scale * Ra * vb.G;

      // Permanent torques: dE/dMi = S h Mk at site i, h S Mi at site k.
      for (int j = 1; j <= 3; ++j) hk[j] = -hk[j];
      double pti[3], ptk[3];
      site_torque(mi.m, hk, scale, pti);
      site_torque(mk.m, hi, scale, ptk);
      add3(tperm, i, pti);
      add3(tperm, k, ptk);
      add3(tind, i, taui);
      add3(tind, k, tauk);

      double d[3], p[3];
      for (int axis = 0; axis < 3; ++axis) {
        const PairValues vd = pair_values(hd[axis], si, mk, u, mutual);
        d[axis] = scale * vd.e;
        p[axis] = scale * vd.G;
      }
      for (int j = 0; j < 3; ++j) {
        grad(1 + j, bk) += d[j] + p[j];
        grad(1 + j, a) -= d[j] + p[j];
      }
      vir(1, 1) += r[0] * d[0], vir(2, 1) += r[1] * d[0], vir(3, 1) += r[2] * d[0];
      vir(1, 2) += r[1] * d[0], vir(2, 2) += r[1] * d[1], vir(3, 2) += r[2] * d[1];
      vir(1, 3) += r[2] * d[0], vir(2, 3) += r[2] * d[1], vir(3, 3) += r[2] * d[2];
    }
  }
  torqueall(tperm, grad);
  torqueall(tind, grad);
}

}  // namespace varnos
