#include "guilink/gui_link.h"

namespace varnos {

GuiLink gui_link;

// The transport is absent, so the link never comes into use and there is
// nothing to close.
void sktclose() {}

}  // namespace varnos
