#include "platform/error_sink.h"

#include <cstdio>

namespace platform {
namespace {
ErrorSink& Sink() {
  static ErrorSink sink;
  return sink;
}
}  // namespace

void ReportError(const std::string& layer, const std::string& cause) { ReportLine(layer + ": " + cause); }

void ReportLine(const std::string& line) {
  if (Sink()) {
    Sink()(line);
  } else {
    // On standard error a line names the program: it may share a terminal or
    // a log with others (the screen-saver daemon's, a session's).
    std::fprintf(stderr, "harbor-lights: %s\n", line.c_str());
  }
}

void SetErrorSink(ErrorSink sink) { Sink() = std::move(sink); }

}  // namespace platform
