// SIGTERM, SIGINT and SIGHUP end the program as "Exit Program" does after a
// Stop: a run that goes on is stopped and waited for (so its log is written
// and its page given back), then the program ends with exit status 0 and
// its temporary files go with it.
#pragma once

class CConverterDlg;

namespace app {

// Watches the termination signals on the GUI thread for the life of
// `window`. The handlers themselves are installed by
// platform::TerminationSignalPipe, which the program calls first of all so
// that a signal during start-up is kept until the window can act on it.
void EndOnTerminationSignals(CConverterDlg* window);

}  // namespace app
