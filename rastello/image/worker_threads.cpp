/*
 * Counts the cores the process may run on and spreads a job over threads. Worker 0 and any worker
 * whose thread could not start run on the caller's thread, before the other threads are joined.
 */
#include "rastello/image/worker_threads.h"

#include <sched.h>

#include <system_error>
#include <thread>
#include <vector>

namespace rastello {

unsigned UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Pid 0 means the calling process; an empty or failed affinity query falls back to
  // hardware_concurrency, then to 1.
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const unsigned reported = std::thread::hardware_concurrency();
  return reported > 0 ? reported : 1;
}

void RunWorkers(unsigned workers, const std::function<void(unsigned worker)>& work) {
  std::vector<std::thread> threads;
  std::vector<unsigned> notStarted;
  for (unsigned worker = 1; worker < workers; ++worker) {
    try {
      threads.emplace_back(work, worker);
    } catch (const std::system_error&) {
      notStarted.push_back(worker);
    }
  }
  // With workers 0 nothing runs.
  if (workers > 0) work(0);
  for (const unsigned worker : notStarted) work(worker);
  for (std::thread& thread : threads) thread.join();
}

}  // namespace rastello
