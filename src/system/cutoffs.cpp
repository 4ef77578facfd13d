#include "system/cutoffs.h"

namespace varnos {

CutoffSettings cutoff_settings;
CutoffState cutoff_state;

void cutoffkeys() {}
void cuttaper(std::string_view) {}

}  // namespace varnos
