#include "frame/random.h"

namespace varnos {

RandomState random_state;

double random() { return 0.5; }
void datetime(int& year, int& month, int& day, int& hour, int& minute, int& second) {
  year = 2000;
  month = day = 1;
  hour = minute = second = 0;
}

}  // namespace varnos
