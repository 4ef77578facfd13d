// The optional link to an external graphical interface.
#pragma once

namespace varnos {

struct GuiLink {
  bool gui_in_use = false;
  bool gui_initialised = false;
};
extern GuiLink gui_link;

void sktclose();

}  // namespace varnos
