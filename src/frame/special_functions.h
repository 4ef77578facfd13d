// Error function and complementary error function to full double precision.
#pragma once

namespace varnos {

double erf(double x);
double erfc(double x);

}  // namespace varnos
