// The base of every device window: a form in a child frame with the bold
// state line and the toolbar of the device's commands. Once a second,
// after each poll of the site, it refreshes from the device's status under
// the device lock on the GUI thread, and writes the state line unless the
// model's view shows one itself.
#pragma once

#include <wx/docview.h>

class wxPanel;
class wxToolBar;
class CChildFrame;
class CDeviceGeneric;
class CDocDevice;
class CSite;
class XStatusBar;

// What the state line shows.
struct DeviceStateText {
    wxString text;
    bool alert = false;
};

// The link line's texts beside the states' own (CViewDeviceData.cpp).
enum LinkText : unsigned {
    kLinkOk = 1001,            // "Komunikacja: Ok"
    kLinkUnknownState = 1958,  // "Status nieznany: %u"
};

class CViewDeviceData : public wxView {
public:
    CViewDeviceData();

    // The frame, its bars and the form, then the first refresh.
    bool OnCreate(wxDocument *doc, long flags) override;
    void OnDraw(wxDC *) override {}
    // The refresh: nothing before the first update is over.
    void OnUpdate(wxView *sender, wxObject *hint) override;
    // A window that is not its document's last closes alone.
    bool OnClose(bool delete_window) override;
    // The window keeps the title the view gave it.
    void OnChangeFilename() override {}

    // A model view refreshes its controls from the device's status record
    // (the device lock is held) and answers true when it also wrote the
    // state line, false when the framework shall.
    virtual bool ShowDeviceData(bool communicating);

    // The state line: while communicating, the alert text (red), else the
    // note text, else "Komunikacja: Ok"; otherwise the link state's text.
    static DeviceStateText StateText(bool communicating, int link_state, const wxString &alert,
                                     const wxString &note);
    // Breaks a text into lines of at most lineLength characters, after a
    // separator where there is one (which ends its line), else hard.
    static wxString WrapText(const wxString &text, int lineLength);

    CDocDevice *GetDeviceDocument() const { return m_pDocument; }
    CDeviceGeneric *GetDevice() const { return m_pDevice; }
    CSite *GetSite() const { return m_pSite; }
    CChildFrame *GetChildFrame() const { return m_pFrame; }
    XStatusBar *GetStateBar() const { return m_pStateBar; }
    wxToolBar *GetToolBar() const { return m_pToolBar; }
    // The window the model views put their controls on.
    wxPanel *GetForm() const { return m_pForm; }
    bool IsReady() const { return m_bReady; }
    void SetAlertText(const wxString &text) { m_strAlert = text; }
    void SetNoteText(const wxString &text) { m_strNote = text; }

protected:
    // The state line, the toolbar and the layout; then ready, and the
    // first refresh.
    virtual void OnInitialUpdate();
    // After each refresh: the form's values to its controls.
    virtual void UpdateData();
    // The window the view's controls go on, in the frame.
    virtual wxPanel *CreateForm(wxWindow *parent);

    wxString m_strAlert;
    wxString m_strNote;
    CDocDevice *m_pDocument = nullptr;
    CDeviceGeneric *m_pDevice = nullptr;
    CSite *m_pSite = nullptr;
    bool m_bReady = false;
    CChildFrame *m_pFrame = nullptr;
    XStatusBar *m_pStateBar = nullptr;
    wxToolBar *m_pToolBar = nullptr;
    wxPanel *m_pForm = nullptr;

private:
    // A refresh that shows a message (a failed lock) is not entered again
    // by the refreshes that come while the message is up.
    bool m_bUpdating = false;
};
