/*
 * Moves the client options into form fields, sets the checks on them and moves them back. Numbers
 * travel as texts and choices as values. Store ignores whether a text could be parsed, so it
 * depends on the constructor's checks having passed.
 */
#include "qvxcwin/app/OptionsForm.h"

#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/controls/NumberText.h"

namespace {

wxString number(long v) { return wxString::Format("%ld", v); }

// A text that cannot be parsed is not reported here; v starts at 0 for that case.
long whole(const FormModel &m, int field) {
    long v = 0;
    ParseWhole(m.Text(field), v);
    return v;
}

double decimal(const FormModel &m, int field) {
    double v = 0;
    ParseDecimal(m.Text(field), v);
    return v;
}

// A decimal field whose value must pass the test, else the message.
FormModel::Check decimal_check(int field, unsigned message, bool (*ok)(double)) {
    // The field, message and test are captured by value, because the check runs long after this
    // call has returned.
    return [=](const FormModel &m) -> std::optional<FormError> {
        double v = 0;
        if (ParseDecimal(m.Text(field), v) && ok(v)) return std::nullopt;
        return FormError{message, {}, field, wxICON_ERROR, kPageOther};
    };
}

}  // namespace

OptionsForm::OptionsForm() {
    AddWholeRange(kPageGraph, kMargin, 0, 1000);
    AddWholeRange(kPageGraph, kDrawPoint, 0, 1440);
    AddWholeRange(kPageGraph, kLineWidth, 1, 20);
    // Here 42 and 125 themselves pass, while the gas constant must lie strictly between 0 and 100.
    AddStep(kPageOther, decimal_check(kActivation, 207, [](double v) { return v >= 42 && v <= 125; }));
    AddStep(kPageOther, decimal_check(kGasConstant, 59394, [](double v) { return v > 0 && v < 100; }));
}

// Only the exact pairs count: white on black gives 0, but 0xFFFFFE on black already gives 2.
int OptionsForm::SchemeOf(int32_t foreground, int32_t background) {
    if (foreground == 0 && background == 0xFFFFFF) return 1;
    if (foreground == 0xFFFFFF && background == 0) return 0;
    return 2;
}

void OptionsForm::Load(const ClientConfig &c) {
    SetText(kMargin, number(c.m_autoRangeMargin));
    SetText(kDrawPoint, number(c.m_drawPoint));
    SetText(kLineWidth, number(c.m_lineWidth));
    SetValue(kLegend, c.m_legend);
    SetValue(kMinMax, c.m_minMax);
    SetValue(kGridX, c.m_gridX);
    SetValue(kGridY, c.m_gridY);
    SetValue(kScheme, SchemeOf(c.m_fgColor, c.m_bkColor));
    SetValue(kBkColor, c.m_bkColor);
    SetValue(kFgColor, c.m_fgColor);
    const char separator = c.GetConfiguredDecimalSeparator();
    // Any other character becomes -1, which selects no choice; Store then leaves the separator as
    // it was.
    SetValue(kDecimal, separator == 0 ? 0 : separator == '.' ? 1 : separator == ',' ? 2 : -1);
    SetValue(kList, c.m_listSeparator);
    SetValue(kDate, c.m_dateFormat);
    SetValue(kTime, c.m_timeFormat);
    SetText(kActivation, FormatFixed(c.m_mktActivationEnergy, 6));
    SetText(kGasConstant, FormatFixed(c.m_mktGasConstant, 7));
}

void OptionsForm::Store(ClientConfig &c) const {
    const long decimal_choice = Value(kDecimal);
    if (decimal_choice >= 0 && decimal_choice <= 2)
        c.SetDecimalSeparator(decimal_choice == 0 ? 0 : decimal_choice == 1 ? '.' : ',');
    c.m_autoRangeMargin = static_cast<int32_t>(whole(*this, kMargin));
    c.m_drawPoint = static_cast<int32_t>(whole(*this, kDrawPoint));
    c.m_lineWidth = static_cast<int32_t>(whole(*this, kLineWidth));
    c.m_legend = Value(kLegend) != 0;
    c.m_minMax = Value(kMinMax) != 0;
    c.m_gridX = Value(kGridX) != 0;
    c.m_gridY = Value(kGridY) != 0;
    // The two fixed schemes overwrite both colours whatever the colour fields hold; only the third
    // reads them.
    switch (Value(kScheme)) {
    case 0:
        c.m_fgColor = 0xFFFFFF;
        c.m_bkColor = 0;
        break;
    case 1:
        c.m_fgColor = 0;
        c.m_bkColor = 0xFFFFFF;
        break;
    default:
        // The mask keeps the 24 colour bits: 0x01FF8000 is stored as 0xFF8000.
        c.m_fgColor = static_cast<int32_t>(Value(kFgColor) & 0xFFFFFF);
        c.m_bkColor = static_cast<int32_t>(Value(kBkColor) & 0xFFFFFF);
        break;
    }
    // A group with no radio selected keeps its option.
    auto choice = [this](int field, int32_t &option, long last) {
        // The upper bound differs by group: a value of 2 is stored for the date but ignored for
        // the time, whose last choice is 1.
        if (Value(field) >= 0 && Value(field) <= last) option = static_cast<int32_t>(Value(field));
    };
    choice(kList, c.m_listSeparator, 2);
    choice(kDate, c.m_dateFormat, 2);
    choice(kTime, c.m_timeFormat, 1);
    c.m_mktActivationEnergy = decimal(*this, kActivation);
    c.m_mktGasConstant = decimal(*this, kGasConstant);
}
