// hl-refusing-compositor: a Wayland compositor for tests that offers
// wl_compositor and answers every client that binds it with a protocol
// error (7, "refused, as the test asks"); it runs until a signal ends it:
//   hl-refusing-compositor SOCKET   (in $XDG_RUNTIME_DIR)
// It prints "ready" on standard output once clients can connect.
#include <wayland-server.h>

#include <cstdio>

namespace {

void BindCompositor(wl_client* client, void*, uint32_t version, uint32_t id) {
  wl_resource* resource = wl_resource_create(client, &wl_compositor_interface, static_cast<int>(version), id);
  if (!resource) {
    wl_client_post_no_memory(client);
    return;
  }
  wl_resource_post_error(resource, 7, "refused, as the test asks");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: hl-refusing-compositor SOCKET\n");
    return 2;
  }
  wl_display* display = wl_display_create();
  if (!display || wl_display_add_socket(display, argv[1]) != 0) {
    std::fprintf(stderr, "hl-refusing-compositor: cannot listen on %s\n", argv[1]);
    return 1;
  }
  wl_global_create(display, &wl_compositor_interface, 4, nullptr, BindCompositor);
  std::printf("ready\n");
  std::fflush(stdout);
  wl_display_run(display);
  wl_display_destroy(display);
  return 0;
}
