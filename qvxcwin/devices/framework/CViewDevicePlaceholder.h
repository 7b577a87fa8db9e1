// The window of a device model whose own view is not part of the program
// yet: the form window with one label that says which window it stands
// for.
#pragma once

#include "qvxcwin/devices/framework/CViewDeviceForm.h"

struct DocTemplateRow;

class CViewDevicePlaceholder : public CViewDeviceForm {
public:
    explicit CViewDevicePlaceholder(const DocTemplateRow &row);

protected:
    void OnInitialUpdate() override;

private:
    const DocTemplateRow &m_row;
};
