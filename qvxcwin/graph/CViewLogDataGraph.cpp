/*
 * Hosts one graph control in a document child window and connects it to a toolbar, a status line,
 * JPEG saving and printing. The view constructs the graph without a window, so a document can set
 * its members first; OnCreate then builds the frame and panel, and InitialUpdate makes the graph's
 * window, loads the data and shows the frame. Toolbar commands change the graph's model, and the
 * check marks are read back from that model. Ownership of the graph passes from view to frame once
 * its window exists, which m_graphPlaced records.
 */
#include "qvxcwin/graph/CViewLogDataGraph.h"

#include <wx/app.h>
#include <wx/docmdi.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "qvxcwin/controls/Clock.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/logdata/LogDataExport.h"
#include "qvxcwin/graph/GraphEnvironment.h"
#include "qvxcwin/logdata/CLogData.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"

LogDataGraphDocument::~LogDataGraphDocument() = default;

// A null log or an empty name gives the plain title 1145. Only the first %s is replaced, so a data
// set whose own name contains %s is shown as it is.
wxString GraphViewTitle(const CLogData *log) {
    if (log == nullptr || log->m_name.empty()) return LoadString(1145);
    wxString title = LoadString(1144);
    title.Replace("%s", FromCp1250(log->m_name), false);
    return title;
}

// The graph is only remembered here, as it has no window yet; sizer slot 1 holds a spacer until
// CreateGraph fills it. Tools carry shifted ids, for example kSettings 32868 becomes 2868, and the
// wxEVT_TOOL handler shifts them back before calling OnTool.
CGraphViewWindow::CGraphViewWindow(wxWindow *parent, CGraphCtrl *graph)
    : wxPanel(parent, wxID_ANY), m_graph(graph) {
    m_toolbar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTB_HORIZONTAL | wxTB_TEXT | wxTB_NOICONS | wxTB_FLAT);
    const wxBitmap none(1, 1);
    auto normal = [&](int id, unsigned text) { m_toolbar->AddTool(GraphWindowId(id), LoadString(text), none); };
    auto check = [&](int id, unsigned text) { m_toolbar->AddCheckTool(GraphWindowId(id), LoadString(text), none); };
    normal(kSettings, 1136);
    normal(kOptions, 422);
    m_toolbar->AddSeparator();
    check(kInfo, 1137);
    check(kLegend, 1138);
    check(kMinMax, 1853);
    m_toolbar->AddSeparator();
    check(kZoomIn, 423);
    check(kZoomOut, 424);
    m_toolbar->AddSeparator();
    normal(kPrint, 1005);
    normal(kSave, 1004);
    m_toolbar->SetToolShortHelp(GraphWindowId(kSave), CommandToolTip(kSave));
    m_toolbar->Realize();
    m_graph->on_save = [this] { SaveJpeg(); };
    m_status = new wxStatusBar(this, wxID_ANY, wxSTB_SIZEGRIP);
    m_status->SetFieldsCount(1);
    auto *sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_toolbar, 0, wxEXPAND);
    sizer->AddStretchSpacer(1);  // the graph's place, once it exists
    sizer->Add(m_status, 0, wxEXPAND);
    SetSizer(sizer);
    m_toolbar->Bind(wxEVT_TOOL, [this](wxCommandEvent &e) { OnTool(GraphCommandOf(e.GetId())); });
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &) { UpdateTools(); });
}

// On failure the sizer still has its spacer and the graph is not yet a child of the panel, so the
// view goes on owning it. The 10 by 10 rectangle is a placeholder; Layout gives the graph its real
// size after it has taken slot 1 from the spacer.
bool CGraphViewWindow::CreateGraph() {
    if (!m_graph->Create(this, GetId(), wxRect(0, 0, 10, 10))) return false;
    wxSizer *sizer = GetSizer();
    sizer->Remove(1);
    sizer->Insert(1, m_graph, 1, wxEXPAND);
    Layout();
    m_graph->model().m_shortMenu = true;  // the toolbar carries the rest
    // A click into the graph of an inactive window activates its frame.
    auto activate = [this](wxMouseEvent &event) {
        if (auto *frame = wxDynamicCast(wxGetTopLevelParent(this), wxFrame)) frame->Raise();
        if (auto *child = wxDynamicCast(GetParent(), wxMDIChildFrame)) child->Activate();
        event.Skip();
    };
    // The handler skips the event, so the graph still gets the same click for its own mouse
    // handling after the frames are activated.
    m_graph->Bind(wxEVT_LEFT_DOWN, activate);
    m_graph->Bind(wxEVT_RIGHT_DOWN, activate);
    UpdateTools();
    return true;
}

// The data pointer must be set before Refresh, which reads the data through the model.
// InitialUpdate passes null when its document supplies no data set.
void CGraphViewWindow::LoadGraph(CLogData *log) {
    GraphModel &m = m_graph->model();
    m.m_logData = log;
    m.Refresh();
    UpdateTools();
}

// Takes command numbers, not window ids. UpdateTools runs after each command because a check tool
// flips itself when clicked, and the model may have ended up in a different state.
void CGraphViewWindow::OnTool(int tool) {
    GraphModel &m = m_graph->model();
    switch (tool) {
    case kSettings:
        m_graph->ShowSettings();
        break;
    case kOptions:
        GetGraphEnvironment().ShowOptions(0, this);
        break;
    case kInfo:
        m.ToggleInfo();
        break;
    case kLegend:
        m.ToggleLegend();
        break;
    case kMinMax:
        m.ToggleMinMax();
        break;
    case kZoomIn:
        m.ToggleZoomInTool();
        break;
    case kZoomOut:
        m.ToggleZoomOutTool();
        break;
    case kPrint:
        if (on_print) on_print();
        break;
    case kSave:
        SaveJpeg();
        break;
    default:
        break;
    }
    UpdateTools();
}

// A zoom button counts as down both while the mouse is in that mode and while the mode is the
// chosen tool. Commands that are not toggles report false.
bool CGraphViewWindow::IsChecked(int tool) const {
    const GraphModel &m = m_graph->model();
    switch (tool) {
    case kInfo:
        return m.m_showInfo;
    case kLegend:
        return m.m_showLegend;
    case kMinMax:
        return m.m_showMinMax;
    case kZoomIn:
        return m.m_mouseMode == kModeZoomIn || m.m_tool == kModeZoomIn;
    case kZoomOut:
        return m.m_mouseMode == kModeZoomOut || m.m_tool == kModeZoomOut;
    default:
        return false;
    }
}

// Runs on each UI update event, so it touches a button only where it differs from the model.
// ToggleTool sends no tool event, so this cannot call back into OnTool.
void CGraphViewWindow::UpdateTools() {
    for (int tool : {kInfo, kLegend, kMinMax, kZoomIn, kZoomOut}) {
        const int id = GraphWindowId(tool);
        if (m_toolbar->GetToolState(id) != IsChecked(tool)) m_toolbar->ToggleTool(id, IsChecked(tool));
    }
}

// Cancelling the prompt leaves the configuration alone. Otherwise the chosen folder is stored
// before the export is tried, so the next save starts there whatever the outcome. The picture has
// the size of the graph's client area.
void CGraphViewWindow::SaveJpeg() {
    GraphEnvironment &environment = GetGraphEnvironment();
    FileRequest request;
    request.filter = "JPEG (*.jpg)|*.jpg||";
    request.default_extension = "jpg";
    request.must_exist = false;
    // The fixed form of the read-outs' file names, not the user's date form:
    // names that sort by time and read the same everywhere.
    const std::string now = qdm_format_time(GetClock().WallMs() / 1000);
    request.name = wxString(DefaultExportName(now, ".jpg").c_str(), wxConvFile);
    if (const char *folder = cfg_get(environment.ConfigTree(), "options", "last_dir"))
        request.folder = wxString(folder, wxConvFile);
    wxString chosen;
    if (!GetPrompt().SaveFile(request, this, chosen)) return;
    const std::string path(chosen.mb_str(wxConvFile));
    cfg_set(environment.ConfigTree(), "options", "last_dir", FolderOf(path).c_str());
    environment.SaveConfig();
    if (!m_graph->ExportJpeg(chosen, m_graph->GetClientSize())) MessageBox(LoadString(1585), wxOK | wxICON_ERROR, this);
}

CGraphPrintout::CGraphPrintout(CGraphCtrl &graph, const wxString &title) : wxPrintout(title), m_graph(graph) {}

void CGraphPrintout::GetPageInfo(int *min, int *max, int *from, int *to) {
    *min = *max = *from = *to = 1;
}

bool CGraphPrintout::OnPrintPage(int page) {
    wxDC *dc = GetDC();
    if (page != 1 || dc == nullptr) return false;
    // Units of a screen pixel over the whole paper, on the printer and in
    // the preview alike: the graph is laid out as on a screen of the
    // paper's size, its 8-point texts as large as the toolkit prints them.
    MapScreenSizeToPage();
    int ppi_x = 0, ppi_y = 0;
    GetPPIScreen(&ppi_x, &ppi_y);
    // A screen that reports no resolution counts as 96 pixels per inch, so the page is not laid
    // out with zero.
    if (ppi_x <= 0) ppi_x = 96;
    m_graph.Draw(*dc, {PrintedGraphPage(GetLogicalPaperRect(), ppi_x), true, ppi_x});
    // The window draws its own picture again at its next paint.
    m_graph.model().Invalidate();
    return true;
}

CViewLogDataGraph::CViewLogDataGraph() : m_graph(new CGraphCtrl) {}

CViewLogDataGraph::~CViewLogDataGraph() {
    // Before the window is made the graph belongs to the view.
    if (!m_graphPlaced) delete m_graph;
}

// Fails unless the application's top window is a document MDI parent frame. The child frame stays
// hidden until InitialUpdate, which needs the m_window set here. The print callback owns the
// printout for the length of the Print call.
bool CViewLogDataGraph::OnCreate(wxDocument *doc, long flags) {
    if (!wxView::OnCreate(doc, flags)) return false;
    auto *parent = wxDynamicCast(wxTheApp->GetTopWindow(), wxDocMDIParentFrame);
    if (parent == nullptr) return false;
    auto *frame = new wxDocMDIChildFrame(doc, this, parent, wxID_ANY, LoadString(1145), wxDefaultPosition,
                                         wxSize(800, 600));
    m_window = new CGraphViewWindow(frame, m_graph);
    m_window->on_print = [this] {
        std::unique_ptr<wxPrintout> printout(OnCreatePrintout());
        GetPrompt().Print(m_window, *printout);
    };
    SetFrame(frame);
    return true;
}

// Titles are set before the graph exists. If its window cannot be made, the function returns with
// the frame still unshown and the view still owning the graph.
void CViewLogDataGraph::InitialUpdate() {
    if (m_window == nullptr) return;
    auto *source = dynamic_cast<LogDataGraphDocument *>(GetDocument());
    CLogData *log = source != nullptr ? source->GetGraphLogData() : nullptr;
    const wxString title = GraphViewTitle(log);
    if (GetDocument() != nullptr) GetDocument()->SetTitle(title);
    if (auto *frame = wxDynamicCast(GetFrame(), wxTopLevelWindow)) frame->SetTitle(title);
    else if (GetFrame() != nullptr) GetFrame()->SetLabel(title);
    if (!m_window->CreateGraph()) return;
    // Before anything can fail: from here on the frame deletes the graph.
    m_graphPlaced = true;
    m_window->LoadGraph(log);
    if (GetFrame() != nullptr) GetFrame()->Show();
}

void CViewLogDataGraph::OnDraw(wxDC *dc) {
    // The window paints itself; a printer takes its page.
    if (dc == nullptr || !m_graphPlaced) return;
    wxSize size = dc->GetSize();
    m_graph->Draw(*dc, {wxRect(size), true, dc->GetPPI().x});
}

void CViewLogDataGraph::OnUpdate(wxView *, wxObject *) { OnDataChanged(); }

void CViewLogDataGraph::OnDataChanged() {
    if (m_graphPlaced) m_graph->model().Invalidate();
}

// The caller takes ownership of the printout, which refers to the graph and so must not outlive
// it.
wxPrintout *CViewLogDataGraph::OnCreatePrintout() { return new CGraphPrintout(*m_graph); }

bool CViewLogDataGraph::OnClose(bool delete_window) {
    // Closes alone: the document (the data set and its other windows)
    // stays, where the toolkit's view would close it.
    Activate(false);
    // Destroying the frame takes a placed graph with it; m_graphPlaced stays true, so the view's
    // destructor does not delete it again. The frame pointer is cleared so that the view does not
    // keep using a destroyed window.
    if (delete_window && GetFrame() != nullptr) {
        GetFrame()->Destroy();
        SetFrame(nullptr);
    }
    return true;
}
