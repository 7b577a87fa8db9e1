/*
 * Runs a page with a table of parameter rows and a filter field below it. OnInitDialog makes the
 * controls and starts the timer, FillTree has the derived page build its rows once, and the value
 * setters then write into those rows. The timer reads the filter field, so typing needs no handler
 * of its own. The built flag ties FillTree and ClearTree together: after ClearTree the old row
 * pointers must not be used until the rows are built again.
 */
#include "qvxcwin/devices/framework/CDialogTreePP.h"

#include <cstdarg>

#include <wx/artprov.h>
#include <wx/imaglist.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/cstr.h"
#include "qvxcwin/devices/framework/CDeviceGeneric.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/Icons.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

CDialogTreePP::CDialogTreePP() : CPropertyPage(637, Tr("Zaawansowane")), m_timer(this, k_filter_timer) {
    SetDialogSize(wxSize(399, 295));
}

// The timer stops first, so that no tick reaches a page being taken down. The image list belongs
// to the page and is deleted here.
CDialogTreePP::~CDialogTreePP() {
    m_timer.Stop();
    delete m_images;
}

void CDialogTreePP::CreateReport() {
    m_table = new CDataReportCtrl;
    m_table->CreateTable(false, true, 0, 0, 0, this, kTable);
}

bool CDialogTreePP::OnInitDialog() {
    // The template's filter line, in dialog units.
    m_filterCaption = new wxStaticText(this, kFilterCaption, Tr("Filtr:"), ConvertDialogToPixels(wxPoint(10, 275)));
    m_filterEdit = new wxTextCtrl(this, kFilterEdit, wxString(), ConvertDialogToPixels(wxPoint(48, 272)),
                                  ConvertDialogToPixels(wxSize(118, 14)));
    Bind(wxEVT_TIMER, &CDialogTreePP::OnTimer, this, k_filter_timer);
    Bind(wxEVT_SIZE, [this](wxSizeEvent &event) {
        // A size event may come before the table exists; LayoutControls then returns without doing
        // anything.
        LayoutControls();
        event.Skip();
    });
    CreateReport();
    ClearTree();
    m_red = m_table->AddColor(*wxRED);
    m_images = new wxImageList(16, 16, true);
    // The order sets the image numbers for SetRowImage: icon 329 is image 0, 328 is 1 and 330 is
    // 2.
    for (unsigned icon : {329u, 328u, 330u})
        m_images->Add(wxArtProvider::GetBitmap(IconArt(icon), wxART_OTHER, wxSize(16, 16)));
    m_table->SetImageLists(m_images, nullptr, nullptr);
    m_on = LoadString(63);
    m_off = LoadString(64);
    m_onFeminine = LoadString(61);
    m_offFeminine = LoadString(62);
    // Taken before the first layout moves the controls: later layouts keep these left edges and
    // sizes and change only the height at which they stand.
    m_captionRect = m_filterCaption->GetRect();
    m_editRect = m_filterEdit->GetRect();
    m_timer.Start(k_filter_ms);
    LayoutControls();
    return true;
}

void CDialogTreePP::UpdatePage(bool) {}

void CDialogTreePP::BuildTree(const void *) {}

void CDialogTreePP::FillTree(const void *data) {
    if (m_built) return;
    // A failed lock leaves the built flag false, so the next call tries again. A page without a
    // device builds with no lock.
    if (m_pDevice != nullptr && !m_pDevice->Lock()) return;
    BuildTree(data);
    if (m_pDevice != nullptr) m_pDevice->Unlock();
    m_built = true;
    // Names longer than the column were cut; the value column takes what
    // is left.
    if (m_table != nullptr) {
        m_table->FitNameColumn();
        LayoutControls();
    }
    ApplyFilter(true);
}

void CDialogTreePP::ClearTree() {
    m_built = false;
    if (m_table == nullptr) return;
    m_table->DeleteAllItems();
    m_table->Refresh();
}

// The formatted bytes are read as CP1250, so text passed as an argument, such as a unit, must be
// in that code page.
void CDialogTreePP::SetValueF(ReportTreeNode *row, const char *format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    cstr_vformat(text, sizeof text, format, args);
    va_end(args);
    m_table->SetValueText(row, FromCp1250(text));
}

// The decimals must not be negative, as the cast would turn -1 into a huge count.
void CDialogTreePP::SetValueFixed(ReportTreeNode *row, int value, int decimals, const char *unit) {
    m_table->SetValueText(row, FormatFixedPoint(value, static_cast<unsigned>(decimals), unit, 0));
}

void CDialogTreePP::SetValueInt(ReportTreeNode *row, int value, const char *unit) {
    if (unit == nullptr || *unit == '\0')
        SetValueF(row, "%d", value);
    else
        SetValueF(row, "%d %s", value, unit);
}

void CDialogTreePP::SetValueDateTime(ReportTreeNode *row, int64_t time) {
    wxString text;
    FormatDateTime(text, time, true);
    m_table->SetValueText(row, text);
}

bool CDialogTreePP::SetRowImage(ReportTreeNode *row, int image) {
    if (row == nullptr || row->item < 0) return false;
    return m_table->SetItemImage(row->item, 0, image);
}

bool CDialogTreePP::ApplyFilter(bool force) {
    if (m_table == nullptr || m_filterEdit == nullptr) return false;
    return m_table->ApplyFilter(m_filterEdit->GetValue(), force);
}

void CDialogTreePP::OnTimer(wxTimerEvent &) { ApplyFilter(false); }

// The table gets what the edit and two gaps leave. In a client area 300 high with an edit of 22
// and a gap of 5, the table is 268 high, the edit starts at 273 and ends at 295, and the caption
// stands two pixels lower than the edit. A very low page gives a table of height 0, not a negative
// one.
void CDialogTreePP::LayoutControls() {
    if (m_table == nullptr || m_filterEdit == nullptr) return;
    const wxSize size = GetClientSize();
    const int table_height = std::max(0, size.y - m_editRect.height - 2 * m_gap);
    m_table->SetSize(0, 0, size.x, table_height);
    m_table->FitValueColumn(size.x);
    m_filterCaption->SetSize(m_captionRect.x, table_height + m_gap + 2, m_captionRect.width, m_captionRect.height);
    m_filterEdit->SetSize(m_editRect.x, table_height + m_gap, m_editRect.width, m_editRect.height);
}
