/*
 * Tests the after-conversion actions that engine::RunAfterAction dispatches by code, along with
 * the four system functions it shares with them. AfterActionOnBus starts a private system bus and,
 * in most tests, the fake login manager in accept or refuse mode. Each of those tests compares the
 * manager's record of calls with what it expects. OpenOutput puts a fake xdg-open first in PATH to
 * check how the output folder is opened. ExitProgram forks a child to show that the exit action
 * runs the hook and ends the process with status zero, without atexit handlers and without
 * returning.
 */
#include "engine/after_action.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>

#include "tests/engine/fake_opener.h"
#include "tests/engine/private_bus.h"
#include "tests/support/test_files.h"

namespace {

class AfterActionOnBus : public ::testing::Test {
 protected:
  void SetUp() override {
    // Aborts unless the real system bus is out of reach, so a power call sent by these tests can
    // land only on the private bus.
    ASSERT_TRUE(testsupport::kRealBusUnreachable);
    std::string why;
    ASSERT_TRUE(bus_.Start(&why)) << why;
  }
  // The mode goes to the fake login manager, which records each call and answers "refuse" with an
  // access-denied error; a test that never calls this has no login manager on the bus.
  void StartManager(const char* mode) {
    std::string why;
    ASSERT_TRUE(bus_.StartLoginManager(mode, &why)) << why;
  }
  // Runs the action only while the private bus is the system bus.
  bool RunOnPrivateBus(int code) {
    // A false result makes the callers' ASSERT fail instead of running an action; the folder
    // argument matters only to the open-output code.
    if (!bus_.IsTheSystemBus()) return false;
    engine::RunAfterAction(code, "/never/opened");
    return true;
  }
  testsupport::PrivateSystemBus bus_;
};

struct ActionCase {
  int code;
  const char* call;
};

TEST_F(AfterActionOnBus, EachSystemActionArrivesAsItsLoginManagerCall) {
  StartManager("accept");
  const ActionCase cases[] = {
      {engine::kAfterShutDown,
       "/org/freedesktop/login1 org.freedesktop.login1.Manager.PowerOff false\n"},
      {engine::kAfterStandBy,
       "/org/freedesktop/login1 org.freedesktop.login1.Manager.Suspend false\n"},
      {engine::kAfterRestart,
       "/org/freedesktop/login1 org.freedesktop.login1.Manager.Reboot false\n"},
      {engine::kAfterLogOff,
       "/org/freedesktop/login1/session/auto org.freedesktop.login1.Session.Terminate\n"},
  };
  // The record keeps every call since the manager started, so expected grows one line per case;
  // after the second case the record must be exactly the PowerOff line followed by the Suspend
  // line.
  std::string expected;
  for (const ActionCase& c : cases) {
    ASSERT_TRUE(RunOnPrivateBus(c.code));
    expected += c.call;
    EXPECT_EQ(bus_.Record(), expected) << "code " << c.code;
  }
}

TEST_F(AfterActionOnBus, SystemActionsReportWhetherTheManagerAccepted) {
  StartManager("accept");
  ASSERT_TRUE(bus_.IsTheSystemBus());
  // Each function gives 1 when the manager answered without an error.
  EXPECT_EQ(engine::ShutDownSystem(), 1);
  EXPECT_EQ(engine::StandBySystem(), 1);
  EXPECT_EQ(engine::RestartSystem(), 1);
  EXPECT_EQ(engine::LogOffUser(), 1);
}

TEST_F(AfterActionOnBus, RefusedCallsPassSilently) {
  StartManager("refuse");
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  // The eight-line count below expects this loop to send four calls, so it relies on the codes
  // from kAfterShutDown to kAfterLogOff being four consecutive values.
  for (int code = engine::kAfterShutDown; code <= engine::kAfterLogOff; ++code) {
    ASSERT_TRUE(RunOnPrivateBus(code));
  }
  ASSERT_TRUE(bus_.IsTheSystemBus());
  const int results[] = {engine::ShutDownSystem(), engine::StandBySystem(), engine::RestartSystem(),
                         engine::LogOffUser()};
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  for (int result : results) EXPECT_EQ(result, 0);
  // Every refused call did arrive: the four codes, then the four functions.
  const std::string record = bus_.Record();
  // Four lines from the codes plus four from the direct calls make eight.
  EXPECT_EQ(std::count(record.begin(), record.end(), '\n'), 8) << record;
}

// No StartManager here, so nobody owns the manager's name: the actions must stay quiet and
// RestartSystem gives 0.
TEST_F(AfterActionOnBus, NoLoginManagerOnTheBusPassesSilently) {
  testing::internal::CaptureStderr();
  ASSERT_TRUE(RunOnPrivateBus(engine::kAfterShutDown));
  ASSERT_TRUE(RunOnPrivateBus(engine::kAfterLogOff));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(engine::RestartSystem(), 0);
}

TEST_F(AfterActionOnBus, OtherCodesSendNothing) {
  StartManager("accept");
  // 0, 7, -1 and 100 match no system action, so the record stays empty.
  for (int code : {0, 7, -1, 100}) ASSERT_TRUE(RunOnPrivateBus(code));
  EXPECT_EQ(bus_.Record(), "");
}

class OpenOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::kRealBusUnreachable);
    ASSERT_TRUE(opener_.installed());
  }
  std::string WaitForRecord() { return opener_.WaitForRecord(); }

  testsupport::FakeOpener opener_;
  testsupport::TempDir work_;
  // opener_ is declared first and so is constructed first, which makes it safe to bind this
  // reference to its record path.
  const std::string& record_ = opener_.recordPath();
};

TEST_F(OpenOutput, OpensTheFolderAsOneArgumentWithoutAShell) {
  // The space, semicolon, $HOME, quotes and backticks would be split or run by a shell; a record
  // of count 1 and the name unchanged shows one argv entry.
  const std::string folder = work_ / "out put; touch $HOME'\"`x`/";
  engine::RunAfterAction(engine::kAfterOpenOutput, folder);
  EXPECT_EQ(WaitForRecord(), "1\n[" + folder + "]\n");
}

// The processes this test process has started and not yet reaped.
std::set<std::string> ChildProcesses() {
  std::set<std::string> children;
  // Each thread's children file lists the pids of the unreaped children that thread started, so
  // every thread is read.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::istringstream list(testsupport::ReadFile(task.path().string() + "/children"));
    for (std::string pid; list >> pid;) children.insert(pid);
  }
  return children;
}

TEST_F(OpenOutput, EmptyFolderAndOtherCodesOpenNothing) {
  const std::set<std::string> before = ChildProcesses();
  engine::RunAfterAction(engine::kAfterOpenOutput, "");
  for (int code : {0, 7, -1}) engine::RunAfterAction(code, work_.path());
  // A started opener would still be a child now, or would have written its
  // record before it ended.
  const std::set<std::string> after = ChildProcesses();
  // The check passes only when the after-set is within the before-set, that is, when no new child
  // appeared.
  EXPECT_TRUE(std::includes(before.begin(), before.end(), after.begin(), after.end()));
  EXPECT_FALSE(testsupport::FileExists(record_));
}

// A global, because the atexit handler and the hook are captureless lambdas that cannot carry the
// descriptor.
int exitPipe = -1;

void WriteToExitPipe(const char* text) {
  const ssize_t ignored = write(exitPipe, text, strlen(text));
  (void)ignored;
}

TEST(ExitProgram, EndsTheProcessAtOnceWithCodeZeroAfterTheHook) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    exitPipe = fds[1];
    // If "exit handler" shows up, the process ended through exit() and ran atexit handlers rather
    // than ending at once.
    std::atexit([] { WriteToExitPipe("exit handler\n"); });
    engine::SetExitHook([] { WriteToExitPipe("hook\n"); });
    engine::RunAfterAction(engine::kAfterExitProgram, "/never/opened");
    // "returned" or status 3 would mean the action came back to its caller.
    WriteToExitPipe("returned\n");
    _exit(3);
  }
  // The parent must close its write end, or read never sees end-of-file.
  close(fds[1]);
  std::string said;
  char buffer[256];
  ssize_t got;
  while ((got = read(fds[0], buffer, sizeof buffer)) > 0) said.append(buffer, got);
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(said, "hook\n");
}

}  // namespace
