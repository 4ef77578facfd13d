// Heapsorts of lists numbered from 1; equal keys come out in the order this
// heapsort gives, which callers rely on.
#pragma once

namespace varnos {

// Each list argument points at element 1 of the list (list[0] is element 1).
void sortint(int n, int* list);
void sortintkey(int n, int* list, int* key);
void sortrealkey(int n, double* list, int* key);
void sortintmod(int n, int* list, int m);
void sortintuniq(int& n, int* list);
void sortrealuniq(int& n, double* list);

}  // namespace varnos
