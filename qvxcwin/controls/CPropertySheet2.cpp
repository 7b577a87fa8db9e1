/*
 * Keeps pages in m_waiting until the notebook window exists, then makes their windows and adds
 * them as tabs in the order they came. AddPage either queues a page or passes it to Insert, and
 * Create empties the queue through the same Insert. Pages still queued are deleted by the
 * destructor.
 */
#include "qvxcwin/controls/CPropertySheet2.h"

#include "qvxcwin/controls/CPropertyPage.h"
#include "qvxcwin/res/StringTable.h"

CPropertySheet2::CPropertySheet2(const wxString &caption, wxWindow *parent, int select)
    : m_caption(caption), m_parent(parent), m_select(select) {}

CPropertySheet2::CPropertySheet2(unsigned caption, wxWindow *parent, int select)
    : CPropertySheet2(LoadString(caption), parent, select) {}

bool CPropertySheet2::Create(wxWindow *parent, const wxRect &rect, long style) {
    if (parent != nullptr) m_parent = parent;
    if (m_parent == nullptr) return false;
    if (!wxNotebook::Create(m_parent, wxID_ANY, rect.GetPosition(), rect.IsEmpty() ? wxDefaultSize : rect.GetSize(),
                            style))
        return false;
    // Nothing erased: the pages paint their whole area themselves.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent &) {});
    // The queue is emptied before the pages are made, so the destructor cannot delete a page that
    // the notebook already holds.
    std::vector<CPropertyPage *> waiting;
    waiting.swap(m_waiting);
    for (CPropertyPage *page : waiting)
        if (!Insert(page) && page->GetHandle() == nullptr) delete page;
    return true;
}

CPropertySheet2::~CPropertySheet2() {
    // Pages never made into windows belong to nobody else.
    for (CPropertyPage *page : m_waiting) delete page;
}

bool CPropertySheet2::AddPage(CPropertyPage *page) {
    if (page == nullptr) return false;
    if (GetHandle() == nullptr) {
        m_waiting.push_back(page);
        return true;
    }
    return Insert(page);
}

bool CPropertySheet2::Insert(CPropertyPage *page) {
    if (!page->CreatePage(this)) return false;
    // The count before adding is the index the page will get: with m_select 2, the third page is
    // selected as it goes in.
    const bool select = static_cast<int>(GetPageCount()) == m_select;
    return wxNotebook::AddPage(page, page->GetCaption(), select);
}

CPropertyPage *CPropertySheet2::GetPropertyPage(int index) const {
    // GetSelection gives -1 when no page is selected, which ends here as null.
    if (index < 0 || index >= static_cast<int>(GetPageCount())) return nullptr;
    return dynamic_cast<CPropertyPage *>(GetPage(static_cast<size_t>(index)));
}

CPropertyPage *CPropertySheet2::GetActivePropertyPage() const { return GetPropertyPage(GetSelection()); }
