/* Real input for KWin's seat through its fake-input protocol, for the end-to-end tests.
 * Reads commands from standard input, one a line:
 *   m X Y        pointer to X, Y on the screen (fractions of a pixel kept)
 *   b CODE 0|1   a button (evdev code) released or pressed
 *   k CODE 0|1   a key (evdev code) released or pressed
 *   s            answers "ok" once KWin has handled everything sent before
 * Prints "ready" once KWin has taken it, and exits 2 where KWin offers no fake input. */
#include <stdio.h>
#include <string.h>
#include <wayland-client.h>

#include "fake-input-client-protocol.h"

static struct org_kde_kwin_fake_input *input;
static unsigned version;

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                   uint32_t offered)
{
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0) {
        version = offered < 4 ? offered : 4;
        input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, version);
    }
}

static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

int main(void)
{
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "fake_input: no Wayland display\n");
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    /* Absolute motion and keys came in versions 3 and 4. */
    if (!input || version < 4) {
        fprintf(stderr, "fake_input: KWin offers no fake input of version 4 (offered %u)\n", version);
        return 2;
    }
    org_kde_kwin_fake_input_authenticate(input, "end-to-end tests", "real input for the programs under test");
    if (wl_display_roundtrip(display) < 0)
        return 1;
    printf("ready\n");
    fflush(stdout);

    char line[128];
    while (fgets(line, sizeof line, stdin)) {
        double x, y;
        unsigned code, state;
        if (sscanf(line, "m %lf %lf", &x, &y) == 2) {
            org_kde_kwin_fake_input_pointer_motion_absolute(input, wl_fixed_from_double(x), wl_fixed_from_double(y));
        } else if (sscanf(line, "b %u %u", &code, &state) == 2) {
            org_kde_kwin_fake_input_button(input, code, state);
        } else if (sscanf(line, "k %u %u", &code, &state) == 2) {
            org_kde_kwin_fake_input_keyboard_key(input, code, state);
        } else if (line[0] == 's') {
            if (wl_display_roundtrip(display) < 0)
                return 1;
            printf("ok\n");
            fflush(stdout);
        } else {
            fprintf(stderr, "fake_input: unknown command %s", line);
            return 1;
        }
        if (wl_display_flush(display) < 0)
            return 1;
    }
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
