// A model added as qvxcwin/devices/README.md says, made only of the layer's
// tables: its registration row puts its class in the site's factory and its
// window behind its document template; the factory makes its device from a
// readout context of its kind, and the window its model row names opens.
// The client's model table is fixed, so the test model takes the kind code
// and template of a model whose family this test program does not link.
#include <gtest/gtest.h>

#include <memory>

#include "qvxcwin/app/CChildFrame.h"
#include "qvxcwin/controls/CStaticTextDisplay.h"
#include "qvxcwin/devices/common/tests/fake_model_helper.h"
#include "qvxcwin/devices/common/tests/fake_site_windows.h"
#include "qvxcwin/devices/framework/DeviceFactory.h"
#include "qvxcwin/testing/WindowTest.h"

namespace {

CDeviceGeneric *make_fake(qvxc_device_t *context, CSite *) { return new FakeDevice(context); }

class ModelOfTables : public ::testing::Test, public FakeSiteWindows {
protected:
    void SetUp() override { OpenSite(); }
    // The documents close before the device they show goes.
    void TearDown() override { CloseSite({}); }
    std::unique_ptr<CDeviceGeneric> made;
};

}  // namespace

TEST_F(ModelOfTables, ItsRegistrationRowMakesItsDeviceAndOpensItsWindow) {
    ASSERT_EQ(nullptr, FindDeviceClass(QVXC_KIND_TQ224));
    {
        const DeviceClassRegistrar registration(
            {{QVXC_KIND_TQ224, "CDeviceFake", make_fake, {{"CViewTQ224Data", MakeFormView<k_fake_form>}}}});
        const DeviceClass *row = FindDeviceClass(QVXC_KIND_TQ224);
        ASSERT_NE(nullptr, row);
        EXPECT_STREQ("CDeviceFake", row->name);

        // The site's factory, from a context as the client opens one.
        fake.context.kind_code = QVXC_KIND_TQ224;
        made = CreateDeviceObject(&fake.context, nullptr);
        auto *device = dynamic_cast<FakeDevice *>(made.get());
        ASSERT_NE(nullptr, device);
        EXPECT_EQ(static_cast<int>(QVXC_KIND_TQ224), device->GetKind());
        EXPECT_EQ(kFakeStatus, device->GetCommandTable()[0].command);

        // The window of the template its model row names.
        wxDocument *doc = CDocDevice::Open(FindDocTemplate(device->Model().status_view), device);
        PumpEvents();
        ASSERT_NE(nullptr, doc);
        auto *view = dynamic_cast<CViewDeviceForm *>(doc->GetFirstView());
        ASSERT_NE(nullptr, view);
        EXPECT_EQ(wxString::FromUTF8("fake - dane urządzenia"), view->GetChildFrame()->GetTitle());
        auto *serial = dynamic_cast<CStaticTextDisplay *>(view->Control(kFakeSerial));
        ASSERT_NE(nullptr, serial);
        EXPECT_EQ(wxString("4711"), serial->GetText());
    }
    // Its registration gone, the kind is unrecognised again: a plain device.
    EXPECT_EQ(nullptr, FindDeviceClass(QVXC_KIND_TQ224));
    std::unique_ptr<CDeviceGeneric> plain = CreateDeviceObject(&fake.context, nullptr);
    EXPECT_EQ(nullptr, dynamic_cast<FakeDevice *>(plain.get()));
}
