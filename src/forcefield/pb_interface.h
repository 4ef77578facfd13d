// The seam to an external Poisson-Boltzmann solver.  The program reaches the
// solver only through the hooks below; this version carries no solver, so the
// installed one is a null solver whose set-up hook stops the run and whose
// other hooks return at once.  Tests install a fake of their own.
#pragma once

#include <array>
#include <string>

#include "frame/arrays.h"

namespace varnos {

// Settings handed to the solver's set-up (words up to 20 characters).
struct PbSettings {
  std::string pb_equation, pb_solution, pb_boundary, pb_charge_method, pb_surface_method;
  double pb_pdie = 0.0, pb_sdie = 0.0, pb_srad = 0.0, pb_swin = 0.0, pb_sdens = 0.0, pb_smin = 0.0;
  double pb_temperature = 0.0;
  int pb_ion_count = 0;
  std::array<int, 10> pb_ion_charge{};
  std::array<double, 10> pb_ion_conc{}, pb_ion_radius{};
  std::array<int, 3> pb_dime{};
  std::array<double, 3> pb_agrid{}, pb_gcent{}, pb_cgrid{}, pb_cgcent{}, pb_fgrid{}, pb_fgcent{};
};
extern PbSettings pb_settings;

// Results of the solver hooks: energy, per-atom energies, and (3, atom)
// reaction fields, forces and torques.
struct PbSolvation {
  double pb_energy = 0.0;
  Array1<double> pb_atom_energy;
  Array2<double> pb_perm_a, pb_perm_b, pb_perm_c, pb_field_d, pb_field_p;
};
extern PbSolvation pb_solvation;
// Sizes the per-atom results for n atoms (zero) unless they hold n already.
void size_pb_results(int n);

class PoissonSolver {
 public:
  virtual ~PoissonSolver() = default;
  // Set-up with the grid, dielectric, surface and ion settings and the five
  // words, each followed by its length without trailing blanks.
  virtual void initial(std::array<int, 3>& dime, std::array<double, 3>& agrid, std::array<double, 3>& gcent,
                       std::array<double, 3>& cgrid, std::array<double, 3>& cgcent, std::array<double, 3>& fgrid,
                       std::array<double, 3>& fgcent, double& pdie, double& sdie, double& srad, double& swin,
                       double& sdens, double& temperature, int& ion_count, std::array<double, 10>& ion_conc,
                       std::array<int, 10>& ion_charge, std::array<double, 10>& ion_radius, std::string& equation,
                       int& equation_length, std::string& solution, int& solution_length, std::string& boundary,
                       int& boundary_length, std::string& charge_method, int& charge_method_length,
                       std::string& surface_method, int& surface_method_length) = 0;
  // Energy of n atoms at positions (3, n) with radii (n) and multipoles
  // (13, n); fills the energy, per-atom energies, reaction field, forces and
  // torques of the permanent multipoles.
  virtual void energy(int n, Array2<double>& positions, Array1<double>& radii, Array2<double>& multipoles,
                      double& energy, Array1<double>& atom_energy, Array2<double>& perm_a, Array2<double>& perm_b,
                      Array2<double>& perm_c) = 0;
  virtual void field_d(Array2<double>& dipoles_d, Array2<double>& field) = 0;
  virtual void field_p(Array2<double>& dipoles_p, Array2<double>& field) = 0;
  virtual void induced_force(Array2<double>& dipoles_d, Array2<double>& dipoles_p, Array2<double>& forces,
                             Array2<double>& torques) = 0;
  virtual void mutual_force(Array2<double>& dipoles_d, Array2<double>& dipoles_p, Array2<double>& forces) = 0;
  virtual void final() = 0;
};

// The solver of this version: set-up stops the run, the rest does nothing.
class NullPoissonSolver : public PoissonSolver {
 public:
  void initial(std::array<int, 3>&, std::array<double, 3>&, std::array<double, 3>&, std::array<double, 3>&,
               std::array<double, 3>&, std::array<double, 3>&, std::array<double, 3>&, double&, double&, double&,
               double&, double&, double&, int&, std::array<double, 10>&, std::array<int, 10>&,
               std::array<double, 10>&, std::string&, int&, std::string&, int&, std::string&, int&, std::string&,
               int&, std::string&, int&) override;
  void energy(int, Array2<double>&, Array1<double>&, Array2<double>&, double&, Array1<double>&, Array2<double>&,
              Array2<double>&, Array2<double>&) override {}
  void field_d(Array2<double>&, Array2<double>&) override {}
  void field_p(Array2<double>&, Array2<double>&) override {}
  void induced_force(Array2<double>&, Array2<double>&, Array2<double>&, Array2<double>&) override {}
  void mutual_force(Array2<double>&, Array2<double>&, Array2<double>&) override {}
  void final() override {}
};

// The installed solver (the null solver unless a caller installs another);
// installing nullptr restores the null solver.
PoissonSolver& poisson_solver();
void install_poisson_solver(PoissonSolver* solver);

// The hooks as the rest of the program calls them.
void apbsinitial();  // hands pb_settings to the solver's set-up
void apbsenergy(int n, Array2<double>& positions, Array1<double>& radii, Array2<double>& multipoles, double& energy,
                Array1<double>& atom_energy, Array2<double>& perm_a, Array2<double>& perm_b, Array2<double>& perm_c);
void apbsfieldd(Array2<double>& dipoles_d, Array2<double>& field);
void apbsfieldp(Array2<double>& dipoles_p, Array2<double>& field);
void apbsindforce(Array2<double>& dipoles_d, Array2<double>& dipoles_p, Array2<double>& forces,
                  Array2<double>& torques);
void apbsmutforce(Array2<double>& dipoles_d, Array2<double>& dipoles_p, Array2<double>& forces);
void apbsfinal();

}  // namespace varnos
