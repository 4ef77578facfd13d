// Closed-shell SCF of one pi-system piece on a modified Pariser-Parr-Pople
// Hamiltonian, one p orbital per pi atom, in hartree and bohr.  A planar pass
// keeps every resonance integral whole; the non-planar pass that follows
// scales each by the alignment of the bond's p orbitals and starts from the
// Fock matrix the planar pass left.
#include <cmath>
#include <string>

#include "frame/format.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "pisystem/pisystem.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/topology.h"

namespace varnos {

namespace {

constexpr double bohr2_per_angstrom2 = 3.5710648258636875;
constexpr double four_bohr2_per_angstrom2 = 14.28425930345475;
// Scale of the planar-pass bond value (the reciprocal of -0.0757 hartree).
constexpr double planar_value_scale = -13.21003963011889;

// Rows of a matrix, 8 values of 9 columns per line.
void write_rows(const std::string& title, int n, const Array2<double>& m) {
  write_message(title);
  for (int i = 1; i <= n; ++i) {
    std::string line;
    for (int j = 1; j <= n; ++j) {
      line += fmt::F(m(i, j), 9, 4);
      if (j % 8 == 0 || j == n) {
        write_line(line);
        line.clear();
      }
    }
  }
}

struct PassEnergies {
  double total = 0.0, core = 0.0, coulomb = 0.0, exchange = 0.0, nuclear = 0.0;
};

}  // namespace

void piscf() {
  PiSystem& ps = pi_system;
  const PiOrbitalParams& pp = pi_orbital_params;
  const AtomTable& at = atom_table;
  const int n = ps.pi_atom_count;
  const int nbond = ps.pi_bond_count;
  const bool debug = output_control.debug;

  Array1<double> core_ionization(n), orbital_energy(n), align_factor(nbond);
  Array2<double> gamma(n, n), hcore(n, n), fock(n, n), orbitals(n, n), density(n, n);
  Array1<double> q(n), atom_density(n);
  Array1<int> z(n);
  Array2<double> dist2(n, n);

  // Atom terms and the number of doubly occupied orbitals.
  long electrons = 0;
  for (int i = 1; i <= n; ++i) {
    const int a = ps.pi_atom_list(i);
    q(i) = pp.pi_electrons(a);
    z(i) = atom_properties.atomic_number(a);
    core_ionization(i) = pp.pi_ionization(a) + (1.0 - q(i)) * pp.pi_repulsion(a);
    gamma(i, i) = pp.pi_repulsion(a);
    electrons += std::lround(q(i));
  }
  const int filled_count = static_cast<int>(electrons / 2);
  for (int j = 1; j <= n; ++j) {
    const int b = ps.pi_atom_list(j);
    for (int i = 1; i < j; ++i) {
      const int a = ps.pi_atom_list(i);
      const double dx = at.x(a) - at.x(b), dy = at.y(a) - at.y(b), dz = at.z(a) - at.z(b);
      dist2(i, j) = dist2(j, i) = dx * dx + dy * dy + dz * dz;
    }
  }

  // Two-centre repulsion integrals.
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i < j; ++i) {
      const double g = (gamma(i, i) + gamma(j, j)) * 0.5;
      gamma(i, j) = gamma(j, i) = 1.0 / std::sqrt(1.0 / (g * g) + bohr2_per_angstrom2 * dist2(i, j));
    }
  }

  // Core Hamiltonian: diagonal, then the resonance integrals of the pi bonds.
  for (int i = 1; i <= n; ++i) {
    double attraction = 0.0;
    for (int k = 1; k <= n; ++k)
      if (k != i) attraction += q(k) * gamma(i, k);
    hcore(i, i) = core_ionization(i) - attraction;
  }
  for (int m = 1; m <= nbond; ++m) {
    const int i = ps.pi_bond_list(2, m), j = ps.pi_bond_list(3, m);
    const double r = std::sqrt(dist2(i, j));
    const double u = (1.338 - r) * 2.309;
    const double w = (1.397 - r) * 2.142;
    const double g = (gamma(i, i) + gamma(j, j)) * 0.5;
    double beta = 1.5 * (0.18737565696703298 * (2.0 * std::exp(w) - std::exp(2.0 * w)) -
                         0.20616421790972153 * (2.0 * std::exp(u) - std::exp(2.0 * u))) -
                  0.375 * g + 0.4166666666666667 * gamma(i, j) -
                  0.041666666666666664 / std::sqrt(1.0 / (g * g) + four_bohr2_per_angstrom2 * r * r);
    if (z(i) != 6 || z(j) != 6) {
      // Heteroatom pairs: scaled by the overlap relative to carbon-carbon at
      // the same distance and by the core ionizations of the two atoms.
      double s_ij = 0.0, s_cc = 0.0;
      pioverlap(z(i), z(j), r, s_ij);
      pioverlap(6, 6, r, s_cc);
      auto scaled_core = [&](int k) {
        double wk = core_ionization(k);
        if (q(k) != 1.0) {
          if (z(k) == 7) wk *= 0.595;
          if (z(k) == 8) wk *= 0.525;
          if (z(k) == 16) wk *= 0.89;
        }
        return wk;
      };
      beta = beta * s_ij / s_cc * (-1.2191480748207886) * (scaled_core(i) + scaled_core(j));
    }
    hcore(i, j) = hcore(j, i) = beta;
  }

  // Starting Fock matrix.
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) fock(i, j) = hcore(i, j);
  for (int i = 1; i <= n; ++i) fock(i, i) = 0.5 * core_ionization(i);

  for (int pass = 1; pass <= 2; ++pass) {
    const bool planar = pass == 1;
    if (!planar) {
      pialign(align_factor);
      for (int m = 1; m <= nbond; ++m) {
        const int i = ps.pi_bond_list(2, m), j = ps.pi_bond_list(3, m);
        hcore(i, j) *= align_factor(m);
        hcore(j, i) *= align_factor(m);
      }
    }

    double delta = 2.0e-8, previous = 0.0;
    int iteration = 0;
    PassEnergies e;
    for (;;) {
      if (iteration == 50) {
        if (delta > 1.0e-8) write_line(" PISCF  --  The SCF Molecular Orbitals have Failed to Converge");
        break;
      }
      ++iteration;
      jacobi(n, fock, orbital_energy, orbitals);

      // density(i, j) = sum over occupied k of c_ik c_jk (half the density
      // matrix); atom_density(i) its diagonal.
      for (int j = 1; j <= n; ++j) {
        for (int i = 1; i <= j; ++i) {
          double s = 0.0;
          for (int k = 1; k <= filled_count; ++k) s += orbitals(i, k) * orbitals(j, k);
          density(i, j) = density(j, i) = s;
        }
      }
      for (int i = 1; i <= n; ++i) atom_density(i) = density(i, i);

      // New Fock matrix: H_ij + delta_ij sum_l P_ll gamma_il - P_ij gamma_ij / 2.
      for (int j = 1; j <= n; ++j) {
        for (int i = 1; i <= j; ++i) {
          double f = hcore(i, j) - gamma(i, j) * density(i, j);
          if (i == j) {
            double coulomb = 0.0;
            for (int l = 1; l <= n; ++l) coulomb += 2.0 * atom_density(l) * gamma(i, l);
            f += coulomb;
          }
          fock(i, j) = fock(j, i) = f;
        }
      }

      // Energies.
      e = PassEnergies{};
      for (int j = 1; j <= n; ++j) {
        for (int i = 1; i <= n; ++i) {
          e.core += 2.0 * density(i, j) * hcore(i, j);
          e.coulomb += 2.0 * atom_density(i) * atom_density(j) * gamma(i, j);
          e.exchange -= density(i, j) * density(i, j) * gamma(i, j);
        }
        for (int i = 1; i < j; ++i) e.nuclear += q(i) * q(j) * gamma(i, j);
      }
      e.total = e.core + e.coulomb + e.exchange + e.nuclear;
      if (iteration > 1) delta = std::fabs(e.total - previous);
      previous = e.total;
      if (delta <= 1.0e-8) break;
    }

    // Full density matrix of the pass, for the listing.
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) density(i, j) *= 2.0;

    if (debug) {
      write_message(planar ? " SCF-MO Calculation for Planar System :" : " SCF-MO Calculation for Non-Planar System :");
      write_message(" Total Energy" + fmt::X(11) + fmt::F(e.total, 12, 4));
      write_line(" Number of Orbitals" + fmt::X(5) + fmt::I(n, 12));
      write_line(" Convergence" + fmt::X(12) + fmt::D(delta, 12, 4));
      write_line(" Iterations" + fmt::X(13) + fmt::I(iteration, 12));
      write_message(" Core Integrals" + fmt::X(9) + fmt::F(e.core, 12, 4));
      write_line(" Coulomb Repulsion" + fmt::X(6) + fmt::F(e.coulomb, 12, 4));
      write_line(" Exchange Repulsion" + fmt::X(5) + fmt::F(e.exchange, 12, 4));
      write_line(" Nuclear Repulsion" + fmt::X(6) + fmt::F(e.nuclear, 12, 4));
      write_message(" Orbital Energies");
      std::string line;
      for (int k = 1; k <= n; ++k) {
        line += fmt::F(orbital_energy(k), 9, 4);
        if (k % 8 == 0 || k == n) {
          write_line(line);
          line.clear();
        }
      }
      write_rows(" Molecular Orbitals", n, orbitals);
      write_rows(" Fock Matrix", n, fock);
      write_rows(" Density Matrix", n, density);
      write_rows(" H-Core Matrix", n, hcore);
      write_rows(" Gamma Matrix", n, gamma);
      write_message(" Pisystem Bond Orders");
    }

    // Bond values: the plain order p, and in the planar pass p times the
    // bond's own resonance integral.
    Array1<double>& result = planar ? ps.pi_bond_order_planar : ps.pi_bond_order_nonplanar;
    if (result.size() < nbond) result.allocate(1, nbond);
    for (int m = 1; m <= nbond; ++m) {
      const int i = ps.pi_bond_list(2, m), j = ps.pi_bond_list(3, m);
      const double p = density(i, j);
      result(m) = planar ? hcore(i, j) * planar_value_scale * p : p;
      if (debug) {
        const int b = ps.pi_bond_list(1, m);
        write_line(fmt::X(3) + fmt::I(bond_list.bond_atoms(1, b), 6) + fmt::I(bond_list.bond_atoms(2, b), 6) +
                   fmt::X(2) + fmt::F(p, 10, 4));
      }
    }
    if (!planar) break;
    // The non-planar pass restarts from the Fock matrix of the planar pass.
  }
}

}  // namespace varnos
