// The wait dialog in which a site runs its device scan or its port search
// on a worker thread, showing the server's progress: percentages in blue,
// retries in red, and the scan's phases as messages.
#pragma once

#include <mutex>

#include "common/cfg_tree.h"
#include "qvxcwin/app/CDialogProgress.h"

class CSite;

// What a progress value shows.
struct SiteProgressView {
    bool bar = false;  // the bar moves to bar_position
    int bar_position = 0;
    bool red = false;
    bool message = false;  // the message becomes text
    wxString text;
};
// value with the first byte of its data (or none).
SiteProgressView DescribeSiteProgress(int32_t value, const uint8_t *first_byte);

class CSiteProgress : public CDialogProgress {
public:
    CSiteProgress(CSite *site, wxWindow *parent);

    // The jobs' results; -1 when the dialog cannot run.
    int RunScan(cfg_tree_t *tree, uint8_t count);
    int RunPortSearch(char *buffer, uint16_t size);

    // On the worker: keeps the report and posts it; once cancelled it
    // answers 0x20000006, which stops the server's work.
    int OnProgress(intptr_t context, int32_t value, uint32_t length, const void *data) override;
    // On the GUI thread: shows the last kept report.
    void OnProgressMessage();

    CSite *GetSite() const { return m_pSite; }

private:
    CSite *m_pSite;
    std::mutex m_mutex;
    int32_t m_nValue = 0;
    uint32_t m_nLength = 0;
    uint8_t m_data[256] = {};
    bool m_bHasData = false;
};
