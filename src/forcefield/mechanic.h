// The force-field set-up driver and the valence parameter assignment routines.
#pragma once

namespace varnos {

void mechanic();
void ffkeys();
void noterms();

void katom();
void kbond();
void keneg();
void kangle();
void kstrbnd();
void kurey();
void kangang();
void kopbend();
void kopdist();
void kimprop();
void kimptor();
void ktors();
void kpitors();
void kstrtor();
void ktortor();

}  // namespace varnos
