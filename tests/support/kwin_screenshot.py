#!/usr/bin/python3
"""A screenshot of KWin's workspace or of one of its outputs, as a PNG.

Usage: kwin_screenshot.py PATH [OUTPUT]. KWin's ScreenShot2 interface on the
session bus writes raw pixels to a pipe we hand it and answers with their
width, height, stride and format; KWin must run with
KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 to serve a client it does not know.
"""
import os
import sys
import threading

import dbus
from PIL import Image

# QImage formats KWin uses for screenshots.
QIMAGE_FORMATS = {
    4: ("RGBX", "BGRX"),   # Format_RGB32 (0xffRRGGBB, little-endian bytes B G R X)
    5: ("RGBA", "BGRA"),   # Format_ARGB32
    6: ("RGBA", "BGRA"),   # Format_ARGB32_Premultiplied
}


def main():
    if len(sys.argv) not in (2, 3):
        print("usage: kwin_screenshot.py PATH [OUTPUT]", file=sys.stderr)
        return 2
    path = sys.argv[1]
    output = sys.argv[2] if len(sys.argv) == 3 else None
    bus = dbus.SessionBus()
    shot = dbus.Interface(bus.get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2"),
                          "org.kde.KWin.ScreenShot2")
    read_end, write_end = os.pipe()
    chunks = []

    # KWin writes the pixels from a thread of its own, possibly before it
    # answers: read them alongside, or a full pipe would stall it.
    def drain():
        with os.fdopen(read_end, "rb") as pipe:
            while True:
                chunk = pipe.read(1 << 16)
                if not chunk:
                    return
                chunks.append(chunk)

    # A daemon: should KWin keep its end open, the script still ends.
    reader = threading.Thread(target=drain, daemon=True)
    reader.start()
    options = dbus.Dictionary({"native-resolution": True}, signature="sv")
    # UnixFd keeps a duplicate of the descriptor: every copy of the write end
    # must be closed before the reader can see the end of the pixels.
    pipe_fd = dbus.types.UnixFd(write_end)
    os.close(write_end)
    error = None
    try:
        if output:
            result = shot.CaptureScreen(output, options, pipe_fd, timeout=20)
        else:
            result = shot.CaptureWorkspace(options, pipe_fd, timeout=20)
    except dbus.DBusException as failure:
        error = failure.get_dbus_message()
    os.close(pipe_fd.take())
    del pipe_fd
    reader.join(30)
    if error is None and reader.is_alive():
        error = "the pixels never ended"
    if error is not None:
        print("kwin_screenshot: " + error, file=sys.stderr)
        return 1
    width, height = int(result["width"]), int(result["height"])
    stride, image_format = int(result["stride"]), int(result["format"])
    data = b"".join(chunks)
    if image_format not in QIMAGE_FORMATS or len(data) < stride * height:
        print("kwin_screenshot: unexpected pixels (format %d, %d bytes for %dx%d)"
              % (image_format, len(data), width, height), file=sys.stderr)
        return 1
    mode, raw = QIMAGE_FORMATS[image_format]
    image = Image.frombuffer(mode, (width, height), data, "raw", raw, stride, 1)
    image.convert("RGB").save(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
