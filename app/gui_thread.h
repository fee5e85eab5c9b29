// Calls from a worker thread onto the GUI thread. A window message that a
// worker sends (status texts, list cells, the converting state) becomes a call
// that runs on the thread of the receiving object and waits for it; on that
// thread itself the call is made directly, since waiting there would deadlock.
// The GUI thread must keep handling events while a worker may call it: it
// must never wait for the worker (join it) while the worker waits here.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <utility>

namespace app {

template <typename Call>
void RunOnGuiThread(QObject* context, Call&& call) {
  if (QThread::currentThread() == context->thread()) {
    std::forward<Call>(call)();
  } else {
    QMetaObject::invokeMethod(context, std::forward<Call>(call), Qt::BlockingQueuedConnection);
  }
}

// The same for a call with a result.
template <typename Result, typename Call>
Result RunOnGuiThreadWithResult(QObject* context, Call&& call) {
  Result result{};
  RunOnGuiThread(context, [&result, &call] { result = call(); });
  return result;
}

}  // namespace app
