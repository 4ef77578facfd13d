// Placeholders: the MMFF94 rules and their tables come with the MMFF94 records.
#include "forcefield/mmff_rules.h"

namespace varnos {

void kbondmmff() {}
void kanglemmff() {}
void kstrbndmmff() {}
void kopbendmmff() {}
void ktorsmmff() {}

}  // namespace varnos
