// Work spread over the cores the process may use. The threads started here
// are always joined before the call that started them returns: nothing of
// the library keeps running between calls.
#pragma once

#include <functional>

namespace rastello {

// The number of cores this process may run on (its CPU affinity), at least 1.
unsigned UsableCores();

// Runs work(worker) for worker 0 .. workers - 1, each on a thread of its own
// except worker 0, which runs on the caller's thread, and returns when all
// have finished. When a thread cannot be started its share runs on the
// caller's thread after worker 0, so every worker runs exactly once.
void RunWorkers(unsigned workers, const std::function<void(unsigned worker)>& work);

}  // namespace rastello
