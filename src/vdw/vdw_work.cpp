// Work arrays and per-call set-up shared by the van der Waals pair loops.
#include <omp.h>

#include <algorithm>

#include "frame/run_control.h"
#include "vdw/vdw_loops.h"

namespace varnos::vdw {

// The single instance is built at the first call and kept, so arrays sized for one pair loop are
// still there for the next.
VdwWork& vdw_work() {
  static VdwWork work;
  return work;
}

VdwThreadWork vdw_thread_work;

namespace {

// The start-up state of the work sharing, restored for every run.
const RunReset kRunReset([] { vdw_thread_work = VdwThreadWork{}; });

}  // namespace

int vdw_thread_count() { return std::max(1, openmp_settings.thread_count); }

void reset_exclusions(int n) { vdw_work().pairs.reset(n); }

// Each site fills slot s when by_site is set, else the slot of its atom: with vdw_atom(2) = 5,
// site 2 goes to slot 2 or to slot 5. In atom order, the slots of atoms without a site are not
// written here.
void reduce_sites(bool by_site) {
  const VdwSites& v = vdw_sites;
  const AtomTable& a = atom_table;
  VdwWork& w = vdw_work();
  const int n = a.atom_count;
  const int size = std::max(n, v.vdw_count);
  if (w.reduced_x.size() < size) {
    w.reduced_x.allocate(1, size);
    w.reduced_y.allocate(1, size);
    w.reduced_z.allocate(1, size);
  }
  for (int s = 1; s <= v.vdw_count; ++s) {
    const int i = v.vdw_atom(s);
    const int slot = by_site ? s : i;
    pairs::reduced_site(i, w.reduced_x(slot), w.reduced_y(slot), w.reduced_z(slot));
  }
}

bool load_mutated_flags() {
  const FreeEnergy& fe = free_energy;
  VdwWork& w = vdw_work();
  const int n = atom_table.atom_count;
  w.mutated.assign(n + 1, 0);
  bool any = false;
  if (fe.mutated.allocated()) {
    // Atoms outside the bounds of the flag array keep the 0 from assign. Only the lowest bit
    // counts: 3 gives 1, 2 gives 0.
    const int last = std::min<long>(n, fe.mutated.upper());
    for (int i = std::max<long>(1, fe.mutated.lower()); i <= last; ++i) {
      w.mutated[i] = static_cast<unsigned char>(fe.mutated(i) & 1);
      any = any || w.mutated[i] != 0;
    }
  }
  return any;
}

void clear_vdw_outputs(bool gradient) {
  energy_components.energy_vdw = 0.0;
  if (!gradient) return;
  Array2<double>& g = energy_gradient.gradient_vdw;
  const int n = atom_table.atom_count;
  if (!g.allocated() || g.size1() != 3 || g.size2() != n)
    g.assign(3, n, 0.0);
  else
    g.fill(0.0);
}

// The van der Waals energy is overwritten, but the intermolecular energy and the virial are added
// to, so storing the same sums twice would count those two twice.
void store_sums(bool grad, const Sums& s, bool virial) {
  energy_components.energy_vdw = s.energy;
  if (!grad) return;
  energy_components.energy_intermolecular += s.inter;
  if (virial) s.add_virial_to(energy_gradient.virial);
}

}  // namespace varnos::vdw
