// A Prompt for tests: records every message and dialog, and answers from a
// script instead of showing a window.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qvxcwin/controls/Prompt.h"

class wxDC;

class ScriptedPrompt : public Prompt {
public:
    struct Shown {
        std::string kind;  // "message", "open", "save", "folder", "colour", "print"
        wxString text;     // message text, or the dialog's title
        long style = 0;
        FileRequest file;
    };

    // Sets itself as the prompt in force until destroyed.
    ScriptedPrompt();
    ~ScriptedPrompt() override;

    // Answers in order of asking; an unscripted message gets wxID_OK (a
    // question gets a test failure), an unscripted dialog is cancelled.
    void AnswerMessage(int answer) { m_messages.push_back(answer); }
    void AnswerFile(std::optional<wxString> path) { m_files.push_back(std::move(path)); }
    void AnswerColour(std::optional<uint32_t> colour) { m_colours.push_back(colour); }
    // The print dialog's answer: the device context that the printout
    // prints on, every page over the last (nullptr: Cancel).
    void AnswerPrint(std::function<std::unique_ptr<wxDC>()> dc) { m_prints.push_back(std::move(dc)); }

    const std::vector<Shown> &shown() const { return m_shown; }
    // Texts of the message boxes shown so far.
    std::vector<wxString> Messages() const;
    void Clear() { m_shown.clear(); }

    int Message(const wxString &text, long style, wxWindow *parent) override;
    bool OpenFile(const FileRequest &request, wxWindow *parent, wxString &path) override;
    bool SaveFile(const FileRequest &request, wxWindow *parent, wxString &path) override;
    bool ChooseFolder(const wxString &title, wxWindow *parent, wxString &path) override;
    bool ChooseColour(wxWindow *parent, uint32_t &colour) override;
    bool Print(wxWindow *parent, wxPrintout &printout) override;

private:
    bool NextFile(wxString &path);

    std::vector<Shown> m_shown;
    std::deque<int> m_messages;
    std::deque<std::optional<wxString>> m_files;
    std::deque<std::optional<uint32_t>> m_colours;
    std::deque<std::function<std::unique_ptr<wxDC>()>> m_prints;
};
