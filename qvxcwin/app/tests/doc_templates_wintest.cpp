/*
 * Checks the table of document templates, the resource strings that name them and the template
 * objects made from the table. The first test reads the rows alone, the second splits two resource
 * strings into their fields, and the last creates the templates with a document manager.
 * Registered templates go to the manager, and the others come back in a separate list that the
 * caller must free.
 */
#include <gtest/gtest.h>

#include <set>

#include "qvxcwin/app/DocTemplates.h"
#include "qvxcwin/res/StringTable.h"

TEST(DocTemplates, TwentySixInTheirOrder) {
    const std::vector<DocTemplateRow> &rows = DocTemplateRows();
    ASSERT_EQ(26u, rows.size());
    EXPECT_STREQ("CViewLogData", rows[0].view);
    EXPECT_STREQ("CViewTQ205DataPP", rows[6].view);
    EXPECT_STREQ("CViewTQ251v2Data", rows[25].view);
    int registered = 0;
    for (size_t i = 0; i < rows.size(); i++) {
        SCOPED_TRACE(rows[i].view);
        registered += rows[i].registered;
        // Only the first log-data template is registered.
        EXPECT_EQ(i == 0 || i >= 6, rows[i].registered);
        EXPECT_FALSE(LoadString(rows[i].id).empty());
    }
    EXPECT_EQ(21, registered);
}

TEST(DocTemplates, TemplateStringFields) {
    TemplateStrings s = ParseTemplateString(LoadString(135));
    EXPECT_TRUE(s.window_title.empty());
    EXPECT_EQ(wxString("ZOZAVORuva"), s.doc_name);
    EXPECT_EQ(wxString("Log (*.qdm)"), s.filter_name);
    EXPECT_EQ(wxString(".qdm"), s.filter_ext);
    EXPECT_EQ(wxString("LOGGER Data Document"), s.type_name);
    s = ParseTemplateString(LoadString(149));
    EXPECT_EQ(wxString("KapselData"), s.doc_name);
    EXPECT_TRUE(s.filter_ext.empty());
    EXPECT_EQ(wxString("KapselData.Document"), s.type_id);
}

TEST(DocTemplates, RegisteredOnesBelongToTheManager) {
    wxDocManager manager;
    std::vector<CDocTemplate *> unregistered;
    std::vector<CDocTemplate *> all = CreateDocTemplates(&manager, unregistered);
    EXPECT_EQ(26u, all.size());
    EXPECT_EQ(5u, unregistered.size());
    EXPECT_EQ(21u, manager.GetTemplates().GetCount());
    // Only the log-data template offers files.
    EXPECT_TRUE(all[0]->IsVisible());
    EXPECT_EQ(wxString("qdm"), all[0]->GetDefaultExtension());
    EXPECT_FALSE(all[7]->IsVisible());
    EXPECT_TRUE(CPlaceholderView::Text(all[7]->row()).Contains("CViewTQ211Data"));
    // The manager deletes the templates registered with it when it is destroyed. These five are
    // not in its list, so they are deleted here.
    for (CDocTemplate *t : unregistered) delete t;
}
