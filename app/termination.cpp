#include "app/termination.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include "app/converter_dlg.h"
#include "app/directory.h"
#include "app/maindlg.h"
#include "platform/termination_signals.h"

namespace app {
namespace {

// How often an end that has begun looks whether it can go on.
constexpr int kEndTickMilliseconds = 10;

class ProgramEnd : public QObject {
 public:
  static ProgramEnd& Instance() {
    // Made with the application object and destroyed with it.
    static QPointer<ProgramEnd> end;
    if (end.isNull()) end = new ProgramEnd(qApp);
    return *end;
  }

  void Watch() {
    if (notifier_ != nullptr) return;
    const int fd = platform::TerminationSignalPipe();
    if (fd < 0) return;
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this, fd] {
      if (platform::TakeTerminationSignal(fd) != 0) Request(0);
    });
  }

  void Run(CConverterDlg* window) {
    if (ending_) return;
    window_ = window;
    window->exec();
    window_ = nullptr;
  }

  void Request(int status) {
    if (!ending_) {
      ending_ = true;
      if (!startFailed_) status_ = status;
    }
    AnswerDialogs();
    if (!tick_.isActive()) tick_.start();
  }

  void NoteFailedStart() {
    if (ending_ || startFailed_) return;
    startFailed_ = true;
    status_ = kStartFailedStatus;
  }

  void Forget() {
    tick_.stop();
    ending_ = false;
    startFailed_ = false;
    status_ = 0;
  }

  bool ending() const { return ending_; }
  int status() const { return status_; }

 private:
  explicit ProgramEnd(QObject* parent) : QObject(parent) {
    tick_.setInterval(kEndTickMilliseconds);
    connect(&tick_, &QTimer::timeout, this, [this] { GoOn(); });
  }

  // Every dialog and menu open on top of the main window is answered as
  // Cancel; each returns to its caller once the event loop runs again.
  void AnswerDialogs() {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(widget);
      if (dialog == nullptr || !dialog->isVisible()) continue;
      // The main window closes last, once its runs are gone.
      if (qobject_cast<CConverterDlg*>(dialog) != nullptr) continue;
      dialog->reject();
    }
  }

  // Once the main window runs: its runs are stopped (a run started by a
  // dialog's answer too), and once their workers are gone it closes.
  void GoOn() {
    AnswerDialogs();
    if (window_.isNull()) return;
    CMaindlg* list = window_->ListPage();
    CDirectory* monitor = window_->MonitorPage();
    list->stop = 1;
    monitor->stop = 1;
    if (list->WorkerActive() || monitor->WorkerActive()) return;
    tick_.stop();
    window_->reject();
  }

  QSocketNotifier* notifier_ = nullptr;
  QTimer tick_;
  QPointer<CConverterDlg> window_;
  bool ending_ = false;
  bool startFailed_ = false;
  int status_ = 0;
};

}  // namespace

void WatchTerminationSignals() { ProgramEnd::Instance().Watch(); }

void RunMainWindow(CConverterDlg* window) { ProgramEnd::Instance().Run(window); }

void EndProgram(int status) { ProgramEnd::Instance().Request(status); }

void NoteFailedStart() { ProgramEnd::Instance().NoteFailedStart(); }

bool ProgramEnding() { return ProgramEnd::Instance().ending(); }

int ProgramExitStatus() { return ProgramEnd::Instance().status(); }

void ForgetProgramEnd() { ProgramEnd::Instance().Forget(); }

}  // namespace app
