// The window of a device model whose own view is not part of the program
// yet: the framework's device window (state line, toolbar, refresh) with a
// line that says which window it stands for.
#pragma once

#include "qvxcwin/app/CViewDeviceData.h"

struct DocTemplateRow;

class CViewDevicePlaceholder : public CViewDeviceData {
public:
    explicit CViewDevicePlaceholder(const DocTemplateRow &row) : m_row(row) {}

protected:
    void OnInitialUpdate() override;

private:
    const DocTemplateRow &m_row;
};
