// Starts the program's run frame and reports the OpenMP settings that worker
// threads actually get: thread count, nesting, worker stack size and the
// environment the run time was loaded with.
#include <omp.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>

#include "frame/io.h"
#include "frame/run_control.h"

int main(int argc, char** argv) {
  varnos::prepare_openmp_environment(argv);
  varnos::startup(argc, argv);
  varnos::flush_output();
  std::size_t worker_stack = 0;
#pragma omp parallel num_threads(2)
  {
    if (omp_get_thread_num() == 1) {
      pthread_attr_t attributes;
      if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &worker_stack);
        pthread_attr_destroy(&attributes);
      }
    }
  }
  const char* wait_policy = std::getenv("OMP_WAIT_POLICY");
  std::printf("processors %d\n", varnos::openmp_settings.processor_count);
  std::printf("threads %d %d\n", varnos::openmp_settings.thread_count, omp_get_max_threads());
  std::printf("nested %d\n", omp_get_max_active_levels() > 1 ? 1 : 0);
  std::printf("worker-stack %zu\n", worker_stack);
  std::printf("wait-policy %s\n", wait_policy != nullptr ? wait_policy : "unset");
  return 0;
}
