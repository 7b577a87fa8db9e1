// The report control's model at 10,000 and 100,000 rows and tree nodes:
// append, insert at the top, sort by a text column, select all, expand all
// and delete all, each against plain standard-container code doing the
// same data work (the same cells, row order, selection list, links and
// rows, one call per deleted item) its own way: items inserted at the top
// go to the front of a deque and the rows are made once after them; a sort
// is std::stable_sort of the texts' 8-bit keys, made before it is timed,
// with the same natural comparison. Prints the time ratios and how each
// step grows from 10k to 100k; exits 1 when a ratio reaches 5 (3 for
// selecting all rows of a list at 100k; for a list at 100k, 1.5 for
// appending and 2 for sorting) or a step grows much faster than its work.
//
// With a display (DISPLAY set, e.g. under xvfb-run) it also paints the
// control into a memory bitmap at 1,000 and 100,000 rows: the first paint
// of a freshly filled control and the paint after each PageDown. Painting
// touches the visible rows only, so both take the same time at either
// size; a 100k paint more than 20 % slower than the 1k paint is a miss.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/init.h>

#include "common/cstr.h"
#include "qvxcwin/controls/CReportCtrl.h"
#include "qvxcwin/controls/CReportCtrlCharset.h"
#include "qvxcwin/controls/CReportCtrlModel.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kColumns = 3;
constexpr int kTopInserts = 1000;
constexpr int kChildren = 99;  // per top-level node of the tree
constexpr int kRuns = 5;
// Quick steps are repeated within one measurement, so that timer noise
// does not decide.
constexpr int kRepeats = 10;

double Seconds(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<wxString> Texts(int n) {
    std::vector<int> numbers(n);
    for (int i = 0; i < n; ++i) numbers[i] = i;
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(7));
    std::vector<wxString> texts;
    texts.reserve(n);
    for (int v : numbers) texts.push_back(wxString::Format("Item %d", v));
    return texts;
}

// A model whose parent counts the deletion notifications.
class CountingReport : public CReportCtrlModel {
public:
    long deleted = 0;

protected:
    long SendNotify(ReportNMHDR& record) override {
        if (record.code == RCN_ITEMDELETED) ++deleted;
        return 0;
    }
    bool HasNotifyTarget() const override { return true; }
};

void Setup(CReportCtrlModel& r, uint32_t style) {
    r.AssignWindowStyle(style);
    r.LayoutControl(800, 600);
    r.Initialize();
    for (int i = 0; i < kColumns; ++i) {
        ReportColumnInfo c;
        c.format = HDF_STRING;
        c.width = 100;
        c.caption = wxString::Format("C%d", i);
        r.DefineColumn(i, &c);
        r.ActivateColumn(i, i);
    }
}

// ---------------------------------------------------------------------------
// Plain vectors doing the same work.

struct PlainCell {
    int image = -1, overlay = -1, check = -1, textColor = -1, bkColor = -1;
    std::optional<wxString> text;
};

struct PlainItem {
    std::vector<PlainCell> cells;
    int preview = 0, indent = -1;
    uint32_t state = 0;
    uintptr_t data = 0;
    int node = -1;
};

struct PlainNode {
    int parent = -1, first = -1, next = -1, last = -1, item = -1;
    bool expanded = false;
};

// The natural order of 8-bit texts, as the control sorts them.
bool KeyBefore(const std::string& a, const std::string& b) {
    static const char* const kPrefixes[] = {"alarm/", nullptr};
    return cstr_compare_natural(a.c_str(), b.c_str(), kPrefixes) < 0;
}

struct Plain {
    std::deque<PlainItem> items;
    std::vector<int> rows;
    std::vector<std::string> keys;  // by item: the first cell's 8-bit text
    int topInserts = 0;  // items at the front not yet in the rows
    std::vector<int> selected;
    std::vector<PlainNode> nodes;  // 0 is the root
    long deleted = 0;

    PlainItem NewItem(const wxString& text, int i) {
        PlainItem item;
        item.cells.resize(kColumns);
        item.cells[0].text = text;
        item.cells[1].text = wxString::Format("%d", i);
        item.cells[2].text = wxString("note");
        return item;
    }
    void Append(const wxString& text, int i) {
        items.push_back(NewItem(text, i));
        rows.push_back(static_cast<int>(items.size()) - 1);
    }
    void InsertTop(const wxString& text, int i) {
        items.push_front(NewItem(text, i));
        ++topInserts;
    }
    // The items inserted at the top come first, in item order; the others
    // keep their rows, renumbered.
    void PlaceTopInserts() {
        std::vector<int> placed(rows.size() + static_cast<size_t>(topInserts));
        for (int k = 0; k < topInserts; ++k) placed[k] = k;
        for (size_t r = 0; r < rows.size(); ++r) placed[topInserts + r] = rows[r] + topInserts;
        rows.swap(placed);
        topInserts = 0;
    }
    void MakeKeys() {
        keys.resize(items.size());
        for (size_t i = 0; i < items.size(); ++i) CReportCtrlCharset::ToBytes(*items[i].cells[0].text, keys[i]);
    }
    void Sort() {
        std::stable_sort(rows.begin(), rows.end(), [this](int a, int b) { return KeyBefore(keys[a], keys[b]); });
    }
    void ClearSelection() {
        for (int item : selected) items[item].state &= ~RCIS_SELECTED;
        selected.clear();
    }
    void SelectAll() {
        ClearSelection();
        for (int row : rows) {
            items[row].state |= RCIS_SELECTED;
            selected.push_back(row);
        }
    }
    void DeleteAll(bool tree) {
        if (tree) {
            // Children first, as the control does.
            std::vector<std::pair<int, bool>> stack;
            for (int c = nodes[0].first; c >= 0; c = nodes[c].next) stack.emplace_back(c, false);
            while (!stack.empty()) {
                auto [n, done] = stack.back();
                stack.pop_back();
                if (done) {
                    Deleted(items[nodes[n].item].data);
                    continue;
                }
                stack.emplace_back(n, true);
                for (int c = nodes[n].first; c >= 0; c = nodes[c].next) stack.emplace_back(c, false);
            }
        } else {
            for (const PlainItem& item : items) Deleted(item.data);
        }
        items.clear();
        rows.clear();
        selected.clear();
        nodes.resize(1);
        nodes[0].first = nodes[0].last = -1;
    }
    void Deleted(uintptr_t data) { deleted += static_cast<long>(data & 1) + 1; }

    int AddNode(int parent, const wxString& text, int i, bool first) {
        items.push_back(NewItem(text, i));
        PlainNode node;
        node.parent = parent;
        node.item = static_cast<int>(items.size()) - 1;
        nodes.push_back(node);
        const int n = static_cast<int>(nodes.size()) - 1;
        items.back().node = n;
        PlainNode& p = nodes[parent];
        if (p.first < 0) {
            p.first = p.last = n;
        } else if (first) {
            nodes[n].next = p.first;
            p.first = n;
        } else {
            nodes[p.last].next = n;
            p.last = n;
        }
        return n;
    }
    void RebuildRows() {
        rows.clear();
        std::vector<int> stack;
        int n = nodes[0].first;
        while (n >= 0 || !stack.empty()) {
            if (n < 0) {
                n = stack.back();
                stack.pop_back();
                continue;
            }
            PlainItem& item = items[nodes[n].item];
            rows.push_back(nodes[n].item);
            item.state &= ~(RCIS_COLLAPSED | RCIS_EXPANDED);
            if (nodes[n].first >= 0) {
                item.state |= nodes[n].expanded ? RCIS_EXPANDED : RCIS_COLLAPSED;
                if (nodes[n].expanded) {
                    stack.push_back(nodes[n].next);
                    n = nodes[n].first;
                    continue;
                }
            }
            n = nodes[n].next;
        }
    }
    void SortTree() {
        std::vector<int> children;
        for (PlainNode& parent : nodes) {
            if (parent.first < 0) continue;
            children.clear();
            for (int c = parent.first; c >= 0; c = nodes[c].next) children.push_back(c);
            std::stable_sort(children.begin(), children.end(), [this](int a, int b) {
                return KeyBefore(keys[nodes[a].item], keys[nodes[b].item]);
            });
            parent.first = children.front();
            for (size_t i = 0; i + 1 < children.size(); ++i) nodes[children[i]].next = children[i + 1];
            nodes[children.back()].next = -1;
            parent.last = children.back();
        }
        RebuildRows();
    }
    void ExpandAll(bool expand) {
        for (size_t i = 1; i < nodes.size(); ++i) nodes[i].expanded = expand;
        RebuildRows();
    }
};

// ---------------------------------------------------------------------------

struct Step {
    const char* name;
    double control[2] = {1e9, 1e9};  // 10k, 100k: best of the runs
    double plain[2] = {1e9, 1e9};
};

void Keep(Step& step, int size, double control, double plain) {
    step.control[size] = std::min(step.control[size], control);
    step.plain[size] = std::min(step.plain[size], plain);
}

template <class Table>
void SelectAllRepeatedly(Table& t) {
    for (int k = 0; k < kRepeats; ++k) {
        t.ClearSelection();
        t.SelectAll();
    }
}

void RunList(int n, int size, std::vector<Step>& steps) {
    const std::vector<wxString> texts = Texts(n + kTopInserts);
    CountingReport r;
    Setup(r, 0);
    Plain p;
    p.nodes.resize(1);
    auto addRow = [&](int index, int i) {
        r.InsertItem(index, texts[i]);
        r.SetItemText(index, 1, wxString::Format("%d", i));
        r.SetItemText(index, 2, "note");
    };
    Keep(steps[0], size, Seconds([&] {
             for (int i = 0; i < n; ++i) addRow(i, i);
         }),
         Seconds([&] {
             for (int i = 0; i < n; ++i) p.Append(texts[i], i);
         }));
    // Both sides end with their rows complete.
    Keep(steps[1], size, Seconds([&] {
             for (int i = 0; i < kTopInserts; ++i) addRow(0, n + i);
             r.GetRowCount();
         }),
         Seconds([&] {
             for (int i = 0; i < kTopInserts; ++i) p.InsertTop(texts[n + i], n + i);
             p.PlaceTopInserts();
         }));
    p.MakeKeys();
    Keep(steps[2], size, Seconds([&] { r.SortItems(0, true); }), Seconds([&] { p.Sort(); }));
    Keep(steps[3], size, Seconds([&] { SelectAllRepeatedly(r); }), Seconds([&] { SelectAllRepeatedly(p); }));
    Keep(steps[5], size, Seconds([&] { r.DeleteAllItems(); }), Seconds([&] { p.DeleteAll(false); }));
    if (r.deleted != n + kTopInserts) std::fprintf(stderr, "list: %ld deletions\n", r.deleted);
}

void RunTree(int n, int size, std::vector<Step>& steps) {
    const std::vector<wxString> texts = Texts(n + kTopInserts);
    CountingReport r;
    Setup(r, RCS_TREEITEMS);
    Plain p;
    p.nodes.resize(1);
    Keep(steps[0], size, Seconds([&] {
             ReportTreeNode* parent = nullptr;
             for (int i = 0; i < n; ++i) {
                 ReportTreeNode* under = i % (kChildren + 1) == 0 ? RCTI_ROOT : parent;
                 ReportTreeNode* node = r.InsertTreeItem(texts[i], -1, -1, -1, -1, under, RCTI_LAST);
                 r.SetItemText(i, 1, wxString::Format("%d", i));
                 r.SetItemText(i, 2, "note");
                 if (under == RCTI_ROOT) parent = node;
             }
             r.GetRowCount();
         }),
         Seconds([&] {
             int parent = 0;
             for (int i = 0; i < n; ++i) {
                 const int under = i % (kChildren + 1) == 0 ? 0 : parent;
                 const int node = p.AddNode(under, texts[i], i, false);
                 if (under == 0) parent = node;
             }
             p.RebuildRows();
         }));
    Keep(steps[1], size, Seconds([&] {
             for (int i = 0; i < kTopInserts; ++i) {
                 r.InsertTreeItem(texts[n + i], -1, -1, -1, -1, RCTI_ROOT, RCTI_FIRST);
                 r.SetItemText(n + i, 1, wxString::Format("%d", n + i));
                 r.SetItemText(n + i, 2, "note");
             }
             r.GetRowCount();
         }),
         Seconds([&] {
             for (int i = 0; i < kTopInserts; ++i) p.AddNode(0, texts[n + i], n + i, true);
             p.RebuildRows();
         }));
    p.MakeKeys();
    Keep(steps[2], size, Seconds([&] { r.SortItems(0, true); }), Seconds([&] { p.SortTree(); }));
    // Expanded first, so that selecting all reaches every node's row.
    Keep(steps[4], size, Seconds([&] {
             for (int k = 0; k < kRepeats; ++k) {
                 r.ExpandAll(RCTI_ROOT, k % 2 == 0 ? 1 : 0, -1);
                 r.GetRowCount();
             }
             r.ExpandAll(RCTI_ROOT, 1, -1);
             r.GetRowCount();
         }),
         Seconds([&] {
             for (int k = 0; k < kRepeats; ++k) p.ExpandAll(k % 2 == 0);
             p.ExpandAll(true);
         }));
    Keep(steps[3], size, Seconds([&] { SelectAllRepeatedly(r); }), Seconds([&] { SelectAllRepeatedly(p); }));
    Keep(steps[5], size, Seconds([&] { r.DeleteAllItems(); }), Seconds([&] { p.DeleteAll(true); }));
    if (r.deleted != n + kTopInserts) std::fprintf(stderr, "tree: %ld deletions\n", r.deleted);
}

// The goal of a step at 100k rows: 5x unless given here.
struct Goal {
    const char* step;
    double ratio;
};

bool Report(const char* title, const std::vector<Step>& steps, const std::vector<Goal>& goals) {
    bool ok = true;
    std::printf("%s\n", title);
    std::printf("  %-14s %9s %9s %7s %10s %10s %7s %8s %8s %6s\n", "step", "10k ms", "plain ms", "ratio", "100k ms",
                "plain ms", "ratio", "growth", "plain", "goal");
    for (const Step& s : steps) {
        if (s.control[0] >= 1e9) continue;
        const double r10 = s.control[0] / s.plain[0];
        const double r100 = s.control[1] / s.plain[1];
        const double growth = s.control[1] / s.control[0];
        const double plainGrowth = s.plain[1] / s.plain[0];
        // Linear means growing as the same work done plainly does (ten
        // times the rows; a sort adds its logarithm, both sides alike);
        // twice that growth is a miss.
        double limit = 5;
        for (const Goal& g : goals)
            if (std::string(s.name) == g.step) limit = g.ratio;
        const bool miss = r10 >= 5 || r100 >= limit || growth > 2 * plainGrowth;
        ok = ok && !miss;
        std::printf("  %-14s %9.2f %9.2f %7.2f %10.2f %10.2f %7.2f %8.1f %8.1f %5.1fx%s\n", s.name, s.control[0] * 1e3,
                    s.plain[0] * 1e3, r10, s.control[1] * 1e3, s.plain[1] * 1e3, r100, growth, plainGrowth, limit,
                    miss ? "  MISS" : "");
    }
    return ok;
}

// ---------------------------------------------------------------------------
// Painting

constexpr int kPaintRuns = 7;
constexpr int kPages = 20;

struct PaintFigures {
    double first = 1e9;  // seconds, best of the runs
    double page = 1e9;  // one PageDown and its paint, best of the runs
};

// A filled control in a frame of its own, with stripes, grid lines, a
// selection and texts in every cell.
CReportCtrl* MakeControl(wxFrame* frame, const std::vector<wxString>& texts, bool tree) {
    auto* r = new CReportCtrl;
    r->Create(frame, wxID_ANY, (tree ? RCS_TREEITEMS : 0) | RCS_STRIPES | RCS_HGRID | RCS_VGRID, wxPoint(0, 0),
              wxSize(600, 500));
    r->InsertColor(0, wxColour(230, 230, 230));
    for (int i = 0; i < kColumns; ++i) {
        ReportColumnInfo c;
        c.format = HDF_STRING;
        c.width = 180;
        c.caption = wxString::Format("C%d", i);
        r->DefineColumn(i, &c);
        r->ActivateColumn(i, i);
    }
    r->SetRedraw(false);
    ReportTreeNode* parent = nullptr;
    for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
        if (tree) {
            ReportTreeNode* under = i % (kChildren + 1) == 0 ? RCTI_ROOT : parent;
            ReportTreeNode* node = r->InsertTreeItem(texts[i], -1, i % 4, -1, -1, under, RCTI_LAST);
            if (under == RCTI_ROOT) parent = node;
        } else {
            r->InsertItem(i, texts[i], -1, i % 4);
        }
        r->SetItemText(i, 1, wxString::Format("%d", i));
        r->SetItemText(i, 2, "note");
    }
    if (tree) r->ExpandAll(RCTI_ROOT, 1, -1);
    r->SetRedraw(true);
    // The rows exist before the first paint: building them is not painting.
    r->GetRowCount();
    r->SelectItems(2, 4, true, false, false, false);
    return r;
}

PaintFigures MeasurePaint(int n, bool tree) {
    const std::vector<wxString> texts = Texts(n);
    PaintFigures best;
    for (int run = 0; run < kPaintRuns; ++run) {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(640, 540));
        CReportCtrl* r = MakeControl(frame, texts, tree);
        wxBitmap bitmap(r->GetClientSize().x, r->GetClientSize().y, 24);
        wxMemoryDC dc(bitmap);
        best.first = std::min(best.first, Seconds([&] { r->Draw(dc); }));
        double pages = 1e9;
        for (int k = 0; k < kPages; ++k) {
            pages = std::min(pages, Seconds([&] {
                                 r->PageDown();
                                 r->Draw(dc);
                             }));
        }
        best.page = std::min(best.page, pages);
        dc.SelectObject(wxNullBitmap);
        // Not inside an event handler: the frame can go at once.
        delete frame;
    }
    return best;
}

bool ReportPaint() {
    std::printf("Report control paint into a memory bitmap (best of %d runs; PageDown: best of %d pages each):\n",
                kPaintRuns, kPages);
    std::printf("  %-6s %-10s %10s %10s %7s\n", "mode", "paint", "1k ms", "100k ms", "ratio");
    bool ok = true;
    for (bool tree : {false, true}) {
        const PaintFigures small = MeasurePaint(1000, tree);
        const PaintFigures large = MeasurePaint(100000, tree);
        const struct {
            const char* name;
            double a, b;
        } rows[] = {{"first", small.first, large.first}, {"PageDown", small.page, large.page}};
        for (const auto& row : rows) {
            const double ratio = row.b / row.a;
            const bool miss = ratio > 1.2;
            ok = ok && !miss;
            std::printf("  %-6s %-10s %10.3f %10.3f %7.2f%s\n", tree ? "tree" : "rows", row.name, row.a * 1e3,
                        row.b * 1e3, ratio, miss ? "  MISS" : "");
        }
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // Painting needs the GUI; the model alone runs anywhere.
    const char* display = std::getenv("DISPLAY");
    const bool gui = display != nullptr && *display != '\0';
    std::unique_ptr<wxInitializer> base;
    if (gui) {
        wxApp::SetInstance(new wxApp);
        if (!wxEntryStart(argc, argv)) {
            std::fprintf(stderr, "wxWidgets could not start on %s\n", display);
            return 1;
        }
    } else {
        base = std::make_unique<wxInitializer>();
    }
    const char* names[] = {"append", "insert at top", "sort by text", "select all", "expand all", "delete all"};
    std::vector<Step> list;
    std::vector<Step> tree;
    for (const char* name : names) {
        list.push_back(Step{name});
        tree.push_back(Step{name});
    }
    const int sizes[] = {10000, 100000};
    for (int run = 0; run < kRuns; ++run) {
        for (int size = 0; size < 2; ++size) {
            RunList(sizes[size], size, list);
            RunTree(sizes[size], size, tree);
        }
    }
    std::printf("Report control model time / plain std::vector time (best of %d runs; %d inserts at the top;\n"
                "select all and expand all %d times; tree: top-level nodes of %d children each):\n",
                kRuns, kTopInserts, kRepeats, kChildren);
    bool ok = Report("rows", list, {{"append", 1.5}, {"sort by text", 2}, {"select all", 3}}) &
              Report("tree", tree, {});
    if (gui) {
        ok = ReportPaint() && ok;
        wxEntryCleanup();
    } else {
        std::printf("Paint figures need a display (run under xvfb-run).\n");
    }
    return ok ? 0 : 1;
}
