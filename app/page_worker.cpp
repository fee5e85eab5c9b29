/*
 * Runs a page's body on a detached thread. A flag shared with that thread is set when the body
 * returns, and it drives Active and Wait.
 */
#include "app/page_worker.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <system_error>
#include <thread>

namespace app {

bool PageWorker::Start(std::function<void()> body) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  try {
    std::thread([body = std::move(body), done] {
      body();
      done->store(true);
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  // The flag is replaced only after the thread exists, so a failed start leaves the earlier flag
  // as it was.
  done_ = std::move(done);
  return true;
}

void PageWorker::Wait() const {
  while (Active()) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    QThread::msleep(1);
  }
}

}  // namespace app
