// Lennard-Jones van der Waals variants, plain and under the STOPHAT method.
#include "vdw/vdw_forms.h"
#include "vdw/vdw_lennard_jones_block.h"
#include "vdw/vdw_routines.h"

namespace varnos {

void elj0a() {
  if (vdw::lennard_jones_cluster_blocks())
    vdw::lennard_jones_cluster(false);
  else
    vdw::double_loop<false>(vdw::LennardJonesForm{});
}
void elj0b() { vdw::lights_loop<false>(vdw::LennardJonesForm{}); }
void elj0c() { vdw::lennard_jones_list(false); }
void elj1a() {
  if (vdw::lennard_jones_cluster_blocks())
    vdw::lennard_jones_cluster(true);
  else
    vdw::double_loop<true>(vdw::LennardJonesForm{});
}
void elj1b() { vdw::lights_loop<true>(vdw::LennardJonesForm{}); }
void elj1c() { vdw::lennard_jones_list(true); }

void elj0d() { vdw::direct_loop<false, false>(vdw::StophatForm{}); }
// The STOPHAT gradient leaves the virial as it found it.
void elj1stophat() { vdw::direct_loop<true, false>(vdw::StophatForm{}); }

}  // namespace varnos
