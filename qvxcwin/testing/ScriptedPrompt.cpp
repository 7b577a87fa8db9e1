/*
 * Stands in for the user: each request is first recorded in m_shown, then answered from the front
 * of a queue that the test filled beforehand. Opening, saving and choosing a folder share one
 * queue, so their answers must be scripted in the order the program asks. Print goes further and
 * runs the printout on the device context that its answer makes.
 */
#include "qvxcwin/testing/ScriptedPrompt.h"

#include <gtest/gtest.h>

#include <wx/dc.h>
#include <wx/prntbase.h>

ScriptedPrompt::ScriptedPrompt() { SetPrompt(this); }

// Leaves no prompt set, rather than the one in force before, so two of these should not overlap.
ScriptedPrompt::~ScriptedPrompt() { SetPrompt(nullptr); }

std::vector<wxString> ScriptedPrompt::Messages() const {
    std::vector<wxString> out;
    for (const Shown &s : m_shown)
        if (s.kind == "message") out.push_back(s.text);
    return out;
}

int ScriptedPrompt::Message(const wxString &text, long style, wxWindow *) {
    m_shown.push_back({"message", text, style, {}});
    if (!m_messages.empty()) {
        int answer = m_messages.front();
        m_messages.pop_front();
        return answer;
    }
    if (style & (wxYES_NO | wxCANCEL)) ADD_FAILURE() << "unscripted question: " << text;
    return wxID_OK;
}

bool ScriptedPrompt::NextFile(wxString &path) {
    // An empty queue and a scripted cancel both return false and leave path alone, but the
    // scripted cancel is used up.
    if (m_files.empty() || !m_files.front()) {
        if (!m_files.empty()) m_files.pop_front();
        return false;
    }
    path = *m_files.front();
    m_files.pop_front();
    return true;
}

bool ScriptedPrompt::OpenFile(const FileRequest &request, wxWindow *, wxString &path) {
    m_shown.push_back({"open", request.title, 0, request});
    return NextFile(path);
}

bool ScriptedPrompt::SaveFile(const FileRequest &request, wxWindow *, wxString &path) {
    m_shown.push_back({"save", request.title, 0, request});
    return NextFile(path);
}

bool ScriptedPrompt::ChooseFolder(const wxString &title, wxWindow *, wxString &path) {
    m_shown.push_back({"folder", title, 0, {}});
    return NextFile(path);
}

bool ScriptedPrompt::ChooseColour(wxWindow *, uint32_t &colour) {
    m_shown.push_back({"colour", wxString(), 0, {}});
    if (m_colours.empty()) return false;
    std::optional<uint32_t> answer = m_colours.front();
    m_colours.pop_front();
    if (!answer) return false;
    colour = *answer;
    return true;
}

bool ScriptedPrompt::Print(wxWindow *, wxPrintout &printout) {
    m_shown.push_back({"print", wxString(), 0, {}});
    if (m_prints.empty()) return false;
    std::function<std::unique_ptr<wxDC>()> answer = std::move(m_prints.front());
    m_prints.pop_front();
    // An empty function means Cancel, and so does one that returns no device context.
    std::unique_ptr<wxDC> dc = answer ? answer() : nullptr;
    if (!dc) return false;
    // As a printer runs a printout.
    const wxSize size = dc->GetSize();
    const wxSize ppi = dc->GetPPI();
    printout.SetDC(dc.get());
    printout.SetPageSizePixels(size.x, size.y);
    printout.SetPaperRectPixels(wxRect(size));
    printout.SetPPIPrinter(ppi.x, ppi.y);
    // The screen's own resolution, as the toolkit's printer sets it.
    const wxSize screen = wxGetDisplayPPI();
    printout.SetPPIScreen(screen.x, screen.y);
    printout.OnPreparePrinting();
    int min = 0, max = 0, from = 0, to = 0;
    printout.GetPageInfo(&min, &max, &from, &to);
    printout.OnBeginPrinting();
    // Prints the range the printout proposes, from to to, both included.
    bool ok = printout.OnBeginDocument(from, to);
    // Stops at the first page that fails or does not exist; the two end calls below still run.
    for (int page = from; ok && page <= to && printout.HasPage(page); page++) {
        dc->StartPage();
        ok = printout.OnPrintPage(page);
        dc->EndPage();
    }
    printout.OnEndDocument();
    printout.OnEndPrinting();
    // The device context dies with this function while the printout lives on.
    printout.SetDC(nullptr);
    return ok;
}
