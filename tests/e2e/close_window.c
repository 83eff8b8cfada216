/*
 * tambrel_close_window - asks a window to close as its close box would: sends it the
 * WM_DELETE_WINDOW message of the window-manager protocol (the test display runs no window
 * manager that could do it).
 *
 * Usage: tambrel_close_window WINDOW_ID
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <xcb/xcb.h>

static xcb_atom_t atom(xcb_connection_t *x, const char *name) {
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return a;
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s WINDOW_ID\n", argv[0]);
        return 2;
    }
    xcb_connection_t *x = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(x)) {
        fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    xcb_client_message_event_t event;
    memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = (xcb_window_t)strtoul(argv[1], NULL, 0);
    event.type = atom(x, "WM_PROTOCOLS");
    event.data.data32[0] = atom(x, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_void_cookie_t sent =
        xcb_send_event_checked(x, 0, event.window, XCB_EVENT_MASK_NO_EVENT, (const char *)&event);
    /* Waits until the server has taken the request: a connection closed straight after its last
     * request may lose that request, and the window would never hear of it. */
    xcb_generic_error_t *error = xcb_request_check(x, sent);
    free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), NULL));
    xcb_disconnect(x);
    if (error) {
        fprintf(stderr, "the server refused the close request (error %d)\n", error->error_code);
        free(error);
        return 1;
    }
    return 0;
}
