// A tabbed sheet of property pages placed as a child window of a view. It
// does not erase its background, so its pages paint over it unerased.
// Pages can be added before the sheet's window is made (they are made
// with it) or after.
#pragma once

#include <vector>

#include <wx/notebook.h>

class CPropertyPage;

class CPropertySheet2 : public wxNotebook {
public:
    CPropertySheet2() = default;
    // The caption by text or by string number; the window is made by
    // Create. select: the page shown first.
    explicit CPropertySheet2(const wxString &caption, wxWindow *parent = nullptr, int select = 0);
    explicit CPropertySheet2(unsigned caption, wxWindow *parent = nullptr, int select = 0);
    ~CPropertySheet2() override;

    // The sheet under parent (or the one given to the constructor) with
    // every page added so far.
    bool Create(wxWindow *parent = nullptr, const wxRect &rect = wxRect(), long style = 0);

    using wxNotebook::AddPage;
    // The sheet owns the page from here on.
    bool AddPage(CPropertyPage *page);
    CPropertyPage *GetPropertyPage(int index) const;
    CPropertyPage *GetActivePropertyPage() const;
    int GetActiveIndex() const { return GetSelection(); }
    const wxString &GetCaption() const { return m_caption; }

private:
    bool Insert(CPropertyPage *page);

    wxString m_caption;
    wxWindow *m_parent = nullptr;
    int m_select = 0;
    std::vector<CPropertyPage *> m_waiting;
};
