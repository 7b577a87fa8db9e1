/*
 * Adds ways of closing to the notebook tabs that hold the MDI child frames.
 * InstallChildWindowClosing wraps the tabs that exist and follows "page-added" for later ones.
 * Mouse clicks go straight to close_page; keys go through close_active, from the character hook,
 * from an event filter while the mouse is captured, or from GTK's own key signal. The notebook
 * page's widget links the two sides: close_page finds the child frame whose handle is that widget.
 */
#include "qvxcwin/app/MdiTabs.h"

#include <gtk/gtk.h>

#include <memory>

#include <wx/app.h>
#include <wx/mdi.h>
#include <wx/weakref.h>

namespace {

// Names of data attached to a tab's event box: the first marks it as already wrapped, the second
// holds its close button for TabCloseButton.
constexpr const char *kOurs = "qvx-tab";
constexpr const char *kButton = "qvx-tab-close";

// The handle's type is checked before the cast, so a client window that is no notebook gives
// nullptr and the callers do nothing.
GtkNotebook *notebook_of(wxMDIParentFrame *frame) {
    wxWindow *client = frame->GetClientWindow();
    GtkWidget *widget = client != nullptr ? static_cast<GtkWidget *>(client->GetHandle()) : nullptr;
    return widget != nullptr && GTK_IS_NOTEBOOK(widget) ? GTK_NOTEBOOK(widget) : nullptr;
}

// Closes the child frame whose page this is, once GTK is done with the
// click (the tab goes with the window).
void close_page(wxMDIParentFrame *frame, GtkWidget *page) {
    wxWindow *client = frame->GetClientWindow();
    if (client == nullptr) return;
    for (wxWindow *child : client->GetChildren()) {
        if (static_cast<GtkWidget *>(child->GetHandle()) != page) continue;
        // The child may be destroyed before the delayed call runs; the weak reference is then null
        // and nothing is closed.
        wxWeakRef<wxWindow> weak(child);
        wxTheApp->CallAfter([weak] {
            if (weak) weak->Close();
        });
        return;
    }
}

// Each signal connection owns one of these and frees it through free_context when the connection
// goes. The frame and the page are only referred to.
struct TabContext {
    wxMDIParentFrame *frame;
    GtkWidget *page;
};

void on_close_clicked(GtkButton *, gpointer data) {
    auto *c = static_cast<TabContext *>(data);
    close_page(c->frame, c->page);
}

gboolean on_tab_press(GtkWidget *, GdkEventButton *event, gpointer data) {
    // A double click also arrives as an event of another type, so only plain presses count. FALSE
    // leaves other buttons to the notebook, which needs the left one to switch tabs.
    if (event->type != GDK_BUTTON_PRESS || event->button != 2) return FALSE;
    auto *c = static_cast<TabContext *>(data);
    close_page(c->frame, c->page);
    return TRUE;
}

void free_context(gpointer data, GClosure *) { delete static_cast<TabContext *>(data); }

// The tab's label becomes its title and a close button; a label that the
// toolkit puts back (a new title) is wrapped again.
void wrap(GtkNotebook *notebook, GtkWidget *page, wxMDIParentFrame *frame) {
    GtkWidget *label = gtk_notebook_get_tab_label(notebook, page);
    // Setting the label at the end of this function notifies on_label_changed, which calls wrap
    // again; the mark ends that round.
    if (label != nullptr && g_object_get_data(G_OBJECT(label), kOurs) != nullptr) return;
    // This text belongs to the old label, so it is copied into the new one before the old label is
    // replaced. It is null when the old label is not a plain text label.
    const gchar *text = gtk_notebook_get_tab_label_text(notebook, page);
    GtkWidget *events = gtk_event_box_new();
    // A label receives no button events of its own, so the event box catches them; being
    // invisible, it leaves the tab's look alone.
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(events), FALSE);
    g_object_set_data(G_OBJECT(events), kOurs, GINT_TO_POINTER(1));
    GtkWidget *box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    GtkWidget *title = gtk_label_new(text != nullptr ? text : "");
    GtkWidget *button = gtk_button_new_from_icon_name("window-close-symbolic", GTK_ICON_SIZE_MENU);
    gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
    // A click on the button leaves the keyboard focus where it was.
    gtk_widget_set_focus_on_click(button, FALSE);
    gtk_widget_set_tooltip_text(button, "Zamknij");
    atk_object_set_name(gtk_widget_get_accessible(button), "Zamknij");
    // The pointer is not owned, but the button sits inside the event box and so is there as long
    // as the tab is.
    g_object_set_data(G_OBJECT(events), kButton, button);
    gtk_box_pack_start(GTK_BOX(box), title, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(box), button, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(events), box);
    // The two connections get separate contexts because each deletes its own; a shared one would
    // be deleted twice.
    g_signal_connect_data(button, "clicked", G_CALLBACK(on_close_clicked), new TabContext{frame, page}, free_context,
                          GConnectFlags(0));
    g_signal_connect_data(events, "button-press-event", G_CALLBACK(on_tab_press), new TabContext{frame, page},
                          free_context, GConnectFlags(0));
    gtk_widget_show_all(events);
    gtk_notebook_set_tab_label(notebook, page, events);
}

void on_label_changed(GtkWidget *page, GParamSpec *, gpointer data) {
    auto *frame = static_cast<wxMDIParentFrame *>(data);
    if (GtkNotebook *notebook = notebook_of(frame)) wrap(notebook, page, frame);
}

void on_page_added(GtkNotebook *notebook, GtkWidget *page, guint, gpointer data) {
    auto *frame = static_cast<wxMDIParentFrame *>(data);
    wrap(notebook, page, frame);
    // Connected after the first wrap, so it reports only later changes of the label.
    g_signal_connect(page, "child-notify::tab-label", G_CALLBACK(on_label_changed), frame);
}

// False, when no child is active, lets the callers pass the key on.
bool close_active(wxMDIParentFrame *frame) {
    wxMDIChildFrame *child = frame->GetActiveChild();
    if (child == nullptr) return false;
    close_page(frame, static_cast<GtkWidget *>(child->GetHandle()));
    return true;
}

// A key that no widget took (the focus on the tabs themselves, say).
gboolean on_key_press(GtkWidget *, GdkEventKey *event, gpointer data) {
    // The mask drops Caps Lock and Num Lock but keeps Shift, so Ctrl+Shift+W does not match. Caps
    // Lock turns the key into a capital W, hence both letters are tested.
    const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
    const bool close = mods == GDK_CONTROL_MASK &&
                       (event->keyval == GDK_KEY_w || event->keyval == GDK_KEY_W || event->keyval == GDK_KEY_F4);
    return close && close_active(static_cast<wxMDIParentFrame *>(data));
}

bool is_close_key(const wxKeyEvent &event) {
    const int key = event.GetKeyCode();
    return event.GetModifiers() == wxMOD_CONTROL && (key == 'W' || key == WXK_F4);
}

// While a window holds the mouse (the graph's crosshair, say) the toolkit
// gives the main window no first look at the keys: the key still reaches
// the focused control, and is taken from there.
class CloseKeyWhileCaptured : public wxEventFilter {
public:
    // The filter sees the events of the whole application, so it must be removed before this
    // object goes.
    explicit CloseKeyWhileCaptured(wxMDIParentFrame *frame) : m_frame(frame) { wxEvtHandler::AddFilter(this); }
    ~CloseKeyWhileCaptured() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent &event) override {
        // Without a capture the character hook deals with the key.
        if (event.GetEventType() != wxEVT_KEY_DOWN || wxWindow::GetCapture() == nullptr) return Event_Skip;
        auto *window = wxDynamicCast(event.GetEventObject(), wxWindow);
        if (window == nullptr || wxGetTopLevelParent(window) != m_frame) return Event_Skip;
        return is_close_key(static_cast<wxKeyEvent &>(event)) && close_active(m_frame) ? Event_Processed : Event_Skip;
    }

private:
    wxMDIParentFrame *m_frame;
};

}  // namespace

void InstallChildWindowClosing(wxMDIParentFrame *frame) {
    GtkNotebook *notebook = notebook_of(frame);
    if (notebook == nullptr) return;
    // A window of the program sees the keys first (as a hook of the main
    // window, before the focused control); the rest reach GTK's own
    // window.
    frame->Bind(wxEVT_CHAR_HOOK, [frame](wxKeyEvent &event) {
        if (is_close_key(event) && close_active(frame)) return;
        event.Skip();
    });
    auto filter = std::make_shared<CloseKeyWhileCaptured>(frame);
    // The handler holds the filter, in a shared pointer because a handler must be copyable.
    // Destroy events of child windows travel up to the frame too, so the filter is dropped only
    // for the frame's own.
    frame->Bind(wxEVT_DESTROY, [frame, filter](wxWindowDestroyEvent &event) mutable {
        if (event.GetEventObject() == frame) filter.reset();
        event.Skip();
    });
    // Connected after the default handler, which first offers the key to the focused widget and
    // ends the signal if that takes it.
    g_signal_connect_after(static_cast<GtkWidget *>(frame->GetHandle()), "key-press-event", G_CALLBACK(on_key_press),
                           frame);
    for (gint i = 0; i < gtk_notebook_get_n_pages(notebook); i++)
        on_page_added(notebook, gtk_notebook_get_nth_page(notebook, i), 0, frame);
    g_signal_connect(notebook, "page-added", G_CALLBACK(on_page_added), frame);
}

namespace {

GtkWidget *tab_of(wxMDIChildFrame *child) {
    // A child's parent is the client window, and that window's parent is the frame, hence two
    // steps up.
    auto *frame = wxDynamicCast(child->GetParent() != nullptr ? child->GetParent()->GetParent() : nullptr,
                                wxMDIParentFrame);
    GtkNotebook *notebook = frame != nullptr ? notebook_of(frame) : nullptr;
    return notebook != nullptr ? gtk_notebook_get_tab_label(notebook, static_cast<GtkWidget *>(child->GetHandle()))
                               : nullptr;
}

}  // namespace

void *TabWidget(wxMDIChildFrame *child) { return tab_of(child); }

void *TabCloseButton(wxMDIChildFrame *child) {
    GtkWidget *tab = tab_of(child);
    return tab != nullptr ? g_object_get_data(G_OBJECT(tab), kButton) : nullptr;
}
