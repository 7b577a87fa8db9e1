// Every model of the client's table against the tables that stay apart from
// its registration row: a model missing from one is named with the table.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "qvxcwin/app/DocTemplates.h"
#include "qvxcwin/app/SiteConfigForms.h"
#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/devices/framework/DeviceFactory.h"

namespace {

// Checks the client's model table against the registration rows, the site configuration's device
// types and the document templates, in both directions. The first test goes from each kind code to
// its name, its registration row and that row's views; the second goes back from the other tables
// to the models. A missing row is recorded and the loop moves on, so one run names the gaps of
// many models.
bool has_site_type(const char *kind) {
    for (const DeviceTypeRow &row : DeviceTypeRows())
        if (strcmp(row.kind, kind) == 0) return true;
    return false;
}

// Returns a pointer into the table itself, so DocTemplateRows must hand out storage that outlasts
// the call. Null means that no template has this view.
const DocTemplateRow *device_template(const char *view) {
    for (const DocTemplateRow &row : DocTemplateRows())
        if (strcmp(row.view, view) == 0) return &row;
    return nullptr;
}

// The view named by the model row of the class the factory makes.
std::string status_view_of(const DeviceClass &c) {
    qvxc_device_t context;
    memset(&context, 0, sizeof context);
    qvxc_device_reset(&context);
    // Set after the clearing above, which would wipe it.
    context.kind_code = c.kind;
    std::unique_ptr<CDeviceGeneric> device(c.make(&context, nullptr));
    auto *model = dynamic_cast<CDeviceModel *>(device.get());
    // A device that is not a CDeviceModel and a model row without a status view both give an empty
    // string, which the caller compares with the first view's name.
    return model != nullptr && model->Model().status_view != nullptr ? model->Model().status_view : "";
}

}  // namespace

TEST(ModelRegistration, EveryClientModelHasARowInEveryTable) {
    for (uint32_t kind = 0; kind < QVXC_KIND_COUNT; kind++) {
        const char *name = qvxc_kind_name(kind);
        ASSERT_NE(nullptr, name) << "kind " << kind;
        const DeviceClass *c = FindDeviceClass(kind);
        if (c == nullptr) {
            ADD_FAILURE() << name << ": no registration row (a family's DeviceClassRegistrar)";
            continue;
        }
        EXPECT_TRUE(has_site_type(name)) << name << ": missing from the site configuration's device types "
                                         << "(app/SiteConfigForms.cpp)";
        if (c->views.empty()) {
            ADD_FAILURE() << name << ": its registration row has no window";
            continue;
        }
        for (const DeviceView &v : c->views) {
            const DocTemplateRow *row = device_template(v.view);
            if (row == nullptr) {
                ADD_FAILURE() << name << ": view " << v.view << " missing from the document templates "
                              << "(app/DocTemplates.cpp)";
                continue;
            }
            EXPECT_STREQ("CDocDevice", row->document) << name << ": " << v.view;
            EXPECT_TRUE(row->registered) << name << ": " << v.view;
            EXPECT_NE(nullptr, v.make) << name << ": " << v.view;
        }
        // front() needs a non-empty list, which the check above ensures by skipping such models.
        EXPECT_EQ(std::string(c->views.front().view), status_view_of(*c))
            << name << ": the Status window of its model row is not the first view of its registration row";
    }
}

TEST(ModelRegistration, EveryRowOfTheOtherTablesIsAClientModel) {
    std::set<std::string> views;
    for (const DeviceClass *c : DeviceClasses()) {
        EXPECT_LT(c->kind, uint32_t{QVXC_KIND_COUNT})
            << c->name << ": kind " << c->kind << " is not in the client's model table (client/qvxc.h)";
        // insert reports false for a name already present, which catches a view registered twice;
        // the filled set then serves the template check below.
        for (const DeviceView &v : c->views) EXPECT_TRUE(views.insert(v.view).second) << v.view << " registered twice";
    }
    for (const DocTemplateRow &row : DocTemplateRows()) {
        // Templates of other document classes belong to no device and are passed over.
        if (strcmp(row.document, "CDocDevice") != 0) continue;
        EXPECT_EQ(1u, views.count(row.view)) << row.view << ": a device template of no model's registration row";
    }
    for (const DeviceTypeRow &row : DeviceTypeRows())
        EXPECT_LT(qvxc_kind_code(row.kind), uint32_t{QVXC_KIND_COUNT})
            << row.title << ": kind " << row.kind << " is not in the client's model table";
}
