#pragma once
// One sink for the one-line reports of the platform layer ("EGL: no pbuffer
// config"). By default a line goes to standard error after the program's
// name ("harbor-lights: EGL: no pbuffer config"); tests may capture it.
#include <functional>
#include <string>

namespace platform {

using ErrorSink = std::function<void(const std::string& line)>;

// Reports one line: `layer` names the backend, `cause` the decoded reason.
void ReportError(const std::string& layer, const std::string& cause);

// Reports one line of the program's own, about no backend ("a screen saver
// already runs on this display"): the line as it is, after the program's name
// on standard error like the others.
void ReportLine(const std::string& line);

// Replaces the sink; an empty function restores standard error.
void SetErrorSink(ErrorSink sink);

}  // namespace platform
