/*
 * Fills a one-label form: once the base's initial update has run, the label takes the text worked
 * out from the template row, and the panel is laid out again.
 */
#include "qvxcwin/devices/framework/CViewDevicePlaceholder.h"

#include <wx/panel.h>

#include "qvxcwin/app/DocTemplates.h"

namespace {

constexpr int k_label = 1;
constexpr FormItem k_layout[] = {{.kind = FormItem::kLabel, .id = k_label}};
// The base class keeps a reference to this, so it is static.
const FormWindow k_window{.layout = k_layout};

}  // namespace

CViewDevicePlaceholder::CViewDevicePlaceholder(const DocTemplateRow &row) : CViewDeviceForm(k_window), m_row(row) {}

void CViewDevicePlaceholder::OnInitialUpdate() {
    CViewDeviceForm::OnInitialUpdate();
    ShowCells({{.id = k_label, .text = CPlaceholderView::Text(m_row)}});
    m_pForm->Layout();
}
