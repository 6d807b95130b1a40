// On Windows the system starts the saver when the session is idle, and the
// designed dialog has no row that asks for it: nothing calls this there.
#include "platform/session_start.h"

namespace platform {

bool StartIdleWatcherWithSession(bool) { return true; }

}  // namespace platform
