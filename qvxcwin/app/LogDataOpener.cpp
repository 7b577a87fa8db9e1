#include "qvxcwin/app/LogDataOpener.h"

#include "qvxcwin/controls/Prompt.h"

LogDataOpener::~LogDataOpener() = default;

namespace {

class Unavailable : public LogDataOpener {
public:
    wxDocument *Open(const LogDataSource &source) override {
        wxString what = source.memory != nullptr ? wxString::FromUTF8("odczytanych danych") : source.path;
        MessageBox(wxString::Format(wxString::FromUTF8("Nie można otworzyć: %s\n\nOtwieranie danych "
                                                       "pomiarowych nie jest jeszcze dostępne w tej "
                                                       "wersji programu."),
                                    what),
                   wxOK | wxICON_INFORMATION);
        return nullptr;
    }
    void CloseDocuments() override {}
};

}  // namespace

std::unique_ptr<LogDataOpener> MakeUnavailableLogDataOpener() { return std::make_unique<Unavailable>(); }
