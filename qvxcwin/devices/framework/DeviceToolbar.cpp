/*
 * Builds a device window's toolbar in two passes over the device's menu ids. The first turns each
 * item into a shape and finds out whether a toolbar is wanted at all; the second makes a tool or
 * separator for each entry DeviceToolbarEntries answers. The frame then passes the tools' clicks
 * and state queries to the site list.
 */
#include "qvxcwin/devices/framework/DeviceToolbar.h"

#include <wx/artprov.h>
#include <wx/imaglist.h>
#include <wx/toolbar.h>

#include "qvxcwin/app/CChildFrame.h"
#include "qvxcwin/devices/framework/CDeviceGeneric.h"
#include "qvxcwin/app/CSite.h"
#include "qvxcwin/app/CSiteList.h"
#include "qvxcwin/app/CommandIds.h"
#include "qvxcwin/devices/framework/DeviceMenus.h"

wxToolBar *CreateDeviceToolbar(CChildFrame *frame, CDeviceGeneric *device) {
    CSite *site = device != nullptr ? device->GetSite() : nullptr;
    if (site == nullptr) return nullptr;
    const CSiteDeviceListItem *entry = nullptr;
    // The menu ids are read from the site's list entry, so the entry is looked up by the device's
    // address.
    for (const auto &item : site->GetDevices())
        if (item->m_pDevice.get() == device) entry = item.get();
    if (entry == nullptr) return nullptr;
    std::vector<DeviceItemShape> shapes;
    bool any = false;
    for (uint32_t id : entry->m_ids) {
        // One shape is pushed for each id, so an index into shapes is also an index into m_ids;
        // the second pass relies on this.
        const CSiteMapItem *item = site->FindMenuItem(id);
        shapes.push_back({item->m_nAction == 0, item->m_nToolbar != 0, item->m_nDefaultWindow != 0,
                          item->m_nRemaining != 0});
        // The remaining-commands item alone makes no toolbar.
        if (item->m_nToolbar != 0 && item->m_nRemaining == 0) any = true;
    }
    if (!any) return nullptr;
    wxToolBar *toolbar = frame->CreateToolBar(0, CChildFrame::kToolbarFlat | CChildFrame::kToolbarImagesOnly,
                                              CChildFrame::kBarAlignTop);
    if (toolbar == nullptr) return nullptr;
    wxImageList *images = site->GetSiteList().Images();
    for (int index : DeviceToolbarEntries(shapes)) {
        if (index == kSeparatorEntry) {
            toolbar->AddSeparator();
            continue;
        }
        const uint32_t id = entry->m_ids[static_cast<size_t>(index)];
        const CSiteMapItem *item = site->FindMenuItem(id);
        // Without an image list, or with a negative image number, the button gets the stock
        // missing-image picture.
        wxBitmap image = images != nullptr && item->m_nImage >= 0 ? images->GetBitmap(item->m_nImage)
                                                                   : wxArtProvider::GetBitmap(wxART_MISSING_IMAGE,
                                                                                              wxART_TOOLBAR,
                                                                                              wxSize(16, 16));
        // The caption names the button for screen readers; a disabled
        // command's image is drawn faded, whatever colours it has.
        toolbar->AddTool(MenuId(static_cast<int>(id)), item->m_strCaption, image, image.ConvertToDisabled(),
                         wxITEM_NORMAL, item->m_strCaption);
    }
    // wxWidgets needs Realize after the last tool is added.
    toolbar->Realize();
    // Tool events travel up from the toolbar to its frame, so one handler over the whole range of
    // device ids serves every button.
    frame->Bind(wxEVT_TOOL, [](wxCommandEvent &event) { GetSiteList().OnDeviceCommand(CommandOf(event.GetId())); },
                MenuId(k_device_first), MenuId(k_device_last));
    frame->Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent &event) { GetSiteList().OnUpdateDeviceCommand(event); },
                MenuId(k_device_first), MenuId(k_device_last));
    frame->RecalcLayout();
    return toolbar;
}
