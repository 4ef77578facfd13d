#include "system/topology.h"

namespace varnos {

Connectivity connectivity;
BondList bond_list;
AngleList angle_list;
TorsionList torsion_list;
BitorsionList bitorsion_list;
RingList ring_list;

void Connectivity::resize(int n) {
  count_12.resize(n);
  count_13.resize(n);
  count_14.resize(n);
  count_15.resize(n);
  list_12.resize(MAXVAL, n);
  list_13.resize(MAXVAL2, n);
  list_14.resize(MAXVAL3, n);
  list_15.resize(MAXVAL4, n);
}

void attach() {}
void bonds() {}
void angles() {}
void torsions() {}
void bitors() {}
void rings() {}

}  // namespace varnos
