#pragma once
// org.freedesktop.ScreenSaver on the session bus, for an X11 session where
// no desktop answers it (a bare window manager): browsers and video players
// ask it to hold the screen saver off while they play. The idle watcher owns
// the name only when nobody else does, and an inhibition lasts until its
// cookie is given back or its caller leaves the bus.
#include <memory>
#include <string>

namespace platform {

class ScreenSaverInhibitService {
 public:
  virtual ~ScreenSaverInhibitService() = default;
  // The bus connection's descriptor, to poll for reading.
  virtual int Descriptor() const = 0;
  // Answers what came; false when the bus has gone.
  virtual bool Dispatch() = 0;
  // Whether any caller holds an inhibition now.
  virtual bool Inhibited() const = 0;
  // Set when a caller asked SimulateUserActivity since the last look.
  virtual bool TakeActivity() = 0;
};

// Owns the name on the session bus; nullptr when there is no session bus or
// another program already owns it (its desktop then answers the callers).
std::unique_ptr<ScreenSaverInhibitService> OfferScreenSaverInhibitService();

}  // namespace platform
