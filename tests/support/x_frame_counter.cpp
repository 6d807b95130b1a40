#include "tests/support/x_frame_counter.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

namespace testing_support {
namespace {

// MIT-SHM's request that puts a shared-memory image on a drawable.
constexpr unsigned char kShmPutImage = 3;

void Counted(XPointer closure, XRecordInterceptData* data) {
  if (data->category == XRecordFromClient) ++*reinterpret_cast<long*>(closure);
  XRecordFreeData(data);
}

}  // namespace

struct XFrameCounter::State {
  Display* control = nullptr;  // sets the recording up
  Display* data = nullptr;     // receives what is recorded
  XRecordContext context = 0;
  long frames = 0;
};

XFrameCounter::XFrameCounter() : state_(std::make_unique<State>()) {}

XFrameCounter::~XFrameCounter() {
  State& s = *state_;
  if (s.context) {
    XRecordDisableContext(s.control, s.context);
    XRecordFreeContext(s.control, s.context);
    XSync(s.control, False);
  }
  if (s.data) XCloseDisplay(s.data);
  if (s.control) XCloseDisplay(s.control);
}

bool XFrameCounter::Start(const std::string& display) {
  State& s = *state_;
  s.control = XOpenDisplay(display.c_str());
  s.data = XOpenDisplay(display.c_str());
  int major = 0, minor = 0;
  if (!s.control || !s.data || !XRecordQueryVersion(s.control, &major, &minor)) return false;

  XRecordRange* ranges[2] = {XRecordAllocRange(), XRecordAllocRange()};
  int count = 1;
  ranges[0]->core_requests.first = ranges[0]->core_requests.last = X_PutImage;
  int shmOpcode = 0, event = 0, error = 0;
  if (XQueryExtension(s.control, "MIT-SHM", &shmOpcode, &event, &error)) {
    ranges[1]->ext_requests.ext_major.first = ranges[1]->ext_requests.ext_major.last =
        static_cast<unsigned char>(shmOpcode);
    ranges[1]->ext_requests.ext_minor.first = ranges[1]->ext_requests.ext_minor.last = kShmPutImage;
    count = 2;
  }
  XRecordClientSpec clients = XRecordAllClients;
  s.context = XRecordCreateContext(s.control, 0, &clients, 1, ranges, count);
  XFree(ranges[0]);
  XFree(ranges[1]);
  if (!s.context) return false;
  XSync(s.control, False);
  return XRecordEnableContextAsync(s.data, s.context, Counted, reinterpret_cast<XPointer>(&s.frames)) != 0;
}

long XFrameCounter::Frames() {
  State& s = *state_;
  if (!s.context) return 0;
  // A round trip on the control connection: what the server handled before
  // it has been sent to the data connection by then.
  XSync(s.control, False);
  XRecordProcessReplies(s.data);
  return s.frames;
}

}  // namespace testing_support
