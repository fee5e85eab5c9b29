// The worker thread of a converting page: started detached, as the runs'
// threads are, and waited for while the GUI thread goes on serving the
// worker's calls onto it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace app {

class PageWorker {
 public:
  // Starts `body` on a new detached thread; false when no thread could be
  // made (nothing runs then).
  bool Start(std::function<void()> body);

  // True from Start until the body has returned: from then on the worker no
  // longer touches the page.
  bool Active() const { return done_ && !done_->load(); }

  // Returns once the worker is gone, serving the calls it makes onto this
  // (the GUI) thread meanwhile; the user's input waits until then.
  void Wait() const;

 private:
  // Set by the worker as the last thing it does; shared with it so that it
  // outlives the page if it must.
  std::shared_ptr<std::atomic<bool>> done_;
};

}  // namespace app
