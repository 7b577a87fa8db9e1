// The two-column "Parametr" / "Wartość" table of the device pages: a
// report control whose rows are tree nodes (groups and parameters), in the
// tree look (values black on the page colour) or the list look (no header,
// values yellow on black).
#pragma once

#include "qvxcwin/controls/CReportCtrl.h"

class CDataReportCtrl : public CReportCtrl {
public:
    // The colours CreateTable sets up, by index.
    enum Colour { kBack = 0, kText = 1, kValueBack = 2, kValueText = 3, kWhite = 4, kRed = 5, kColourCount = 6 };
    static constexpr int k_default_name_width = 200;
    static constexpr int k_default_value_width = 250;
    static constexpr int k_default_height = 300;

    // Widths and height of 0 take the defaults. Throws std::bad_alloc
    // when the window cannot be made.
    void CreateTable(bool listLook, bool white, int nameWidth, int valueWidth, int height, wxWindow *parent,
                     wxWindowID id);
    // The new colour's index: 6 for the first added, then 7 and on.
    int AddColor(const wxColour &colour);

    ReportTreeNode *AddGroupById(unsigned textId, ReportTreeNode *parent, bool expand);
    ReportTreeNode *AddGroup(const wxString &text, ReportTreeNode *parent, bool expand);
    // The row's name is the text and ":" (an empty text stays empty).
    ReportTreeNode *AddParamById(unsigned textId, ReportTreeNode *parent, bool expand);
    ReportTreeNode *AddParam(const wxString &text, ReportTreeNode *parent, bool expand);
    void SetNameText(ReportTreeNode *row, const wxString &text);
    // The value and its row kind's colours; nothing for a null row.
    void SetValueText(ReportTreeNode *row, const wxString &text);
    // -1 takes the row kind's colour.
    void SetValueColors(ReportTreeNode *row, int textColour, int backColour);
    void UpdateSysColors() override;

    // Shows only the rows that match the filter text (upper case, without
    // blanks around it), when it differs from the filter last applied or
    // force is set; true when it applied it. Groups on the way to a row
    // whose own name matches are opened, so that the row is seen.
    bool ApplyFilter(const wxString &text, bool force);
    const wxString &GetLastFilter() const { return m_lastFilter; }
    static wxString FilterKey(const wxString &text);
    // Widens the value column to the width the name column leaves of
    // width (less a scroll bar and 10); it never narrows below the width
    // it was made with.
    void FitValueColumn(int width);
    // Widens the name column to the widest name with its indent; it never
    // narrows below the width it has.
    void FitNameColumn();

    bool IsListLook() const { return m_listLook; }
    int GetValueWidth() const { return m_valueWidth; }

private:
    ReportTreeNode *AddRow(const wxString &text, ReportTreeNode *parent, bool bold, bool expand);
    // True when a row below the node has a name that holds the key.
    bool OpenToMatches(ReportTreeNode *node, const wxString &key);
    int WidestName(ReportTreeNode *node);

    bool m_listLook = false;
    bool m_white = false;
    int m_valueWidth = k_default_value_width;
    int m_colourCount = 0;
    wxString m_lastFilter;
};
