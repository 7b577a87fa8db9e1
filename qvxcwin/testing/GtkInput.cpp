/*
 * Builds GDK events by hand and gives them to GTK inside the process. A key event names the
 * top-level window and goes through gtk_main_do_event, from where GTK passes it to the focused
 * widget; a mouse press is emitted straight on its widget as a signal. The input functions end
 * with PumpEvents, and ShownGtkText reads back what a widget displays.
 */
#include "qvxcwin/testing/GtkInput.h"

#include <gtk/gtk.h>

#include <cctype>

#include <wx/defs.h>
#include <wx/window.h>

#include "qvxcwin/testing/WindowTest.h"

namespace {

guint keyval_of(int key) {
    switch (key) {
    case WXK_F4: return GDK_KEY_F4;
    case WXK_ESCAPE: return GDK_KEY_Escape;
    case WXK_RETURN: return GDK_KEY_Return;
    // Letters are looked up in lower case, so 'W' becomes the key value of w; Shift shows in the
    // event's state alone.
    default: return gdk_unicode_to_keyval(static_cast<guint32>(std::tolower(key)));
    }
}

// Starts from the monotonic clock in milliseconds and then adds one per call, so two events made
// within the same millisecond still differ in time.
guint32 next_time() {
    static guint32 time = static_cast<guint32>(g_get_monotonic_time() / 1000);
    return ++time;
}

}  // namespace

void PressKey(wxWindow *focus, int key, int modifiers) {
    GtkWidget *widget = static_cast<GtkWidget *>(focus->GetHandle());
    GdkWindow *window = gtk_widget_get_window(gtk_widget_get_toplevel(widget));
    GdkDisplay *display = gdk_window_get_display(window);
    GdkDevice *keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
    guint state = 0;
    if (modifiers & wxMOD_CONTROL) state |= GDK_CONTROL_MASK;
    if (modifiers & wxMOD_SHIFT) state |= GDK_SHIFT_MASK;
    if (modifiers & wxMOD_ALT) state |= GDK_MOD1_MASK;
    const guint keyval = keyval_of(key);
    GdkKeymapKey *keys = nullptr;
    gint n = 0;
    guint16 code = 0;
    // The hardware code is that of the first key that gives keyval in the keymap; without one it
    // stays 0.
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &n) && n > 0)
        code = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent *event = gdk_event_new(type);
        // gdk_event_free drops a reference to the window, so the event needs one of its own.
        event->key.window = GDK_WINDOW(g_object_ref(window));
        event->key.send_event = TRUE;
        // The toolkit drops a key event with the time of the one before.
        event->key.time = next_time();
        event->key.state = state;
        event->key.keyval = keyval;
        event->key.hardware_keycode = code;
        gdk_event_set_device(event, keyboard);
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
    PumpEvents();
}

void ClickGtkButton(void *button) {
    gtk_button_clicked(GTK_BUTTON(button));
    PumpEvents();
}

void PressMouseOnGtkWidget(void *widget, int button) {
    GtkWidget *w = static_cast<GtkWidget *>(widget);
    GdkEvent *event = gdk_event_new(GDK_BUTTON_PRESS);
    event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(w)));
    event->button.send_event = TRUE;
    event->button.time = GDK_CURRENT_TIME;
    event->button.button = static_cast<guint>(button);
    GdkDisplay *display = gdk_window_get_display(event->button.window);
    gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(display)));
    gboolean handled = FALSE;
    // The signal returns a gboolean, so the emission needs a place to store it, though the value
    // is not used.
    g_signal_emit_by_name(w, "button-press-event", event, &handled);
    gdk_event_free(event);
    PumpEvents();
}

namespace {

// Searches depth first and stops at the first label. The returned text still belongs to that
// label, so the caller copies it.
const char *FirstLabel(GtkWidget *widget) {
    if (GTK_IS_LABEL(widget)) return gtk_label_get_text(GTK_LABEL(widget));
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GList *children = gtk_container_get_children(GTK_CONTAINER(widget));
    const char *found = nullptr;
    for (GList *c = children; c != nullptr && found == nullptr; c = c->next)
        found = FirstLabel(GTK_WIDGET(c->data));
    g_list_free(children);
    return found;
}

}  // namespace

wxString ShownGtkText(wxWindow *window) {
    if (window == nullptr) return "?";
    const char *text = FirstLabel(window->GetHandle());
    return text != nullptr ? wxString::FromUTF8(text) : wxString("?");
}
