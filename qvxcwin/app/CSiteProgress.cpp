#include "qvxcwin/app/CSiteProgress.h"

#include <algorithm>
#include <cstring>

#include "common/err.h"
#include "qvxcwin/app/CSite.h"
#include "qvxcwin/controls/CTextProgressCtrl.h"
#include "qvxcwin/res/StringTable.h"

namespace {

struct ScanJob {
    CSite *site;
    cfg_tree_t *tree;
    uint8_t count;
};

struct PortJob {
    CSite *site;
    char *buffer;
    uint16_t size;
};

int scan(void *argument, qvxc_progress_fn_t progress, void *dialog) {
    auto *job = static_cast<ScanJob *>(argument);
    qvxc_progress_pair_t pair{progress, dialog};
    return qvxc_site_scan(job->site->GetSession(), &pair, job->tree, &job->count);
}

int find_ports(void *argument, qvxc_progress_fn_t progress, void *dialog) {
    auto *job = static_cast<PortJob *>(argument);
    qvxc_progress_pair_t pair{progress, dialog};
    return qvxc_site_get_ports(job->site->GetSession(), &pair, job->buffer, job->size);
}

}  // namespace

SiteProgressView DescribeSiteProgress(int32_t value, const uint8_t *first_byte) {
    SiteProgressView view;
    if (value >= 0 && value <= 100) {
        view.bar = true;
        view.bar_position = value;
    } else if (value < 0) {
        view.bar = true;
        view.bar_position = -value;
        view.red = true;
    } else if (value == 203) {
        view.bar = true;
        view.bar_position = first_byte != nullptr ? *first_byte : 0;
        view.message = true;
        view.text = LoadString(1768);
    } else if (value == 204 || value == 205) {
        view.message = true;
        view.text = LoadString(value == 204 ? 1769 : 1770);
    } else if (value != 200 && value != 201 && value != 206 && value != 1000 && value != 1001 && value != 1002) {
        view.message = true;
        view.text = "?";
    }
    return view;
}

CSiteProgress::CSiteProgress(CSite *site, wxWindow *parent) : CDialogProgress(parent), m_pSite(site) {}

int CSiteProgress::RunScan(cfg_tree_t *tree, uint8_t count) {
    ScanJob job{m_pSite, tree, count};
    return Run(scan, &job, 0, false);
}

int CSiteProgress::RunPortSearch(char *buffer, uint16_t size) {
    PortJob job{m_pSite, buffer, size};
    return Run(find_ports, &job, 0, true);
}

int CSiteProgress::OnProgress(intptr_t, int32_t value, uint32_t length, const void *data) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nValue = value;
        m_nLength = length;
        m_bHasData = data != nullptr;
        memset(m_data, 0, sizeof m_data);
        if (data != nullptr) {
            memcpy(m_data, data, std::min<size_t>(length, sizeof m_data));
            m_data[sizeof m_data - 1] = 0;
        }
    }
    if (IsCancelled()) return ERR_USER_CANCELLED;
    CallAfter(&CSiteProgress::OnProgressMessage);
    return 0;
}

void CSiteProgress::OnProgressMessage() {
    int32_t value;
    uint8_t first = 0;
    bool has_data;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        value = m_nValue;
        has_data = m_bHasData && m_nLength > 0;
        first = m_data[0];
    }
    const SiteProgressView view = DescribeSiteProgress(value, has_data ? &first : nullptr);
    if (view.bar) {
        const wxColour colour = view.red ? wxColour(255, 0, 0) : wxColour(0, 0, 255);
        m_progress->SetBarColor(colour);
        m_progress->SetTextColor(colour);
        const wxString none;
        ShowProgress(view.bar_position, &none);
    }
    if (view.message) SetCaption(view.text);
}
