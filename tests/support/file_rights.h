// Tests of what happens where the program may not read or write: they run
// in a child process that obeys the file modes as an ordinary user does.
#pragma once

#include <functional>
#include <string>

namespace testsupport {

// Makes this process obey the file modes of the files it owns and of
// everyone else's, as an ordinary user's process does: a process of root
// gives up the capabilities that let it read, write and search past them
// (the programs it starts get them back). Meant for a child forked for
// the purpose: nothing gives them back to this process. True when the
// process obeys the modes now; false, with the reason in *why, when it
// could not be made to.
bool ObeyFileModes(std::string* why);

// The outcome of RunObeyingFileModes.
struct ChildRun {
  bool ran = false;    // `work` ran to its end in the child
  std::string reason;  // why it did not, when it did not
};

// Runs `work` in a forked child that obeys the file modes (ObeyFileModes)
// and waits for it. Whatever `work` finds, it leaves in files for the
// parent to read. The child ends without running any destructor of the
// parent's objects.
ChildRun RunObeyingFileModes(const std::function<void()>& work);

}  // namespace testsupport
