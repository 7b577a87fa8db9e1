// The program's pictures where a user sees them: over the language choice,
// at the left of the about box's texts and of the device type's choices.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/app.h>

#include "qvxcwin/app/CDialogAbout.h"
#include "qvxcwin/app/CDialogConfigDevice.h"
#include "qvxcwin/app/SFirstView.h"
#include "qvxcwin/controls/CPictureCtrl.h"
#include "qvxcwin/res/Pictures.h"
#include "qvxcwin/testing/WindowTest.h"

namespace {

// The picture control of the number in a shown dialog: the picture's own
// size, inside the dialog, painted as the picture over the dialog's
// background. Gives the control's place in the dialog.
wxRect ExpectPicture(wxWindow *dialog, unsigned id) {
    auto *control = dynamic_cast<CPictureCtrl *>(dialog->FindWindow(static_cast<int>(id)));
    EXPECT_NE(nullptr, control) << id;
    if (control == nullptr) return wxRect();
    EXPECT_TRUE(control->IsShownOnScreen());
    // Seen, not a stop for the keyboard.
    EXPECT_FALSE(control->AcceptsFocusFromKeyboard());
    const wxBitmap &picture = control->GetPicture();
    EXPECT_TRUE(picture.IsOk());
    if (!picture.IsOk()) return wxRect();
    const wxSize size = control->GetSize();
    EXPECT_EQ(picture.GetSize(), size);
    EXPECT_GT(size.x * size.y, 40 * 40);
    EXPECT_TRUE(wxRect(dialog->GetClientSize()).Contains(control->GetRect())) << id;

    const wxImage shown = RenderImage(size, [&](wxDC &dc) { control->Render(dc, size); });
    const wxImage own = picture.ConvertToImage();
    const wxColour background = dialog->GetBackgroundColour();
    int differing = 0, opaque = 0, matching = 0;
    for (int y = 0; y < size.y; y++) {
        for (int x = 0; x < size.x; x++) {
            if (PixelAt(shown, x, y) != background) differing++;
            if (own.HasAlpha() && own.GetAlpha(x, y) != 255) continue;
            opaque++;
            const wxColour want(own.GetRed(x, y), own.GetGreen(x, y), own.GetBlue(x, y));
            const wxColour got = PixelAt(shown, x, y);
            if (std::abs(want.Red() - got.Red()) <= 2 && std::abs(want.Green() - got.Green()) <= 2 &&
                std::abs(want.Blue() - got.Blue()) <= 2)
                matching++;
        }
    }
    // Most of the place shows the picture, not the background.
    EXPECT_GT(differing, size.x * size.y / 3) << id;
    EXPECT_GT(opaque, size.x * size.y / 3) << id;
    EXPECT_EQ(opaque, matching) << id;
    return control->GetRect();
}

template <typename T>
void Close(T &dialog) {
    dialog.Hide();
    PumpEvents();
}

}  // namespace

TEST(Pictures, OverTheLanguageChoice) {
    LanguageForm form;
    SFirstView dialog(nullptr, form);
    dialog.Show();
    PumpEvents();
    const wxRect picture = ExpectPicture(&dialog, kPictureLanguage);
    // Over the upper part, above both choices.
    EXPECT_EQ(0, picture.y);
    for (int id : {1128, 1127}) EXPECT_LT(picture.GetBottom(), dialog.FindWindow(id)->GetPosition().y);
    EXPECT_GE(picture.width, dialog.FindWindow(1128)->GetSize().x);
    Close(dialog);
}

TEST(Pictures, LogoAtTheLeftOfTheAboutBox) {
    CDialogAbout dialog(nullptr);
    dialog.Show();
    PumpEvents();
    const wxRect logo = ExpectPicture(&dialog, kPictureLogo);
    const wxRect name = dialog.FindWindow(CDialogAbout::kName)->GetRect();
    EXPECT_LT(logo.GetRight(), name.x);
    EXPECT_LE(logo.y, name.GetBottom());
    Close(dialog);
}

TEST(Pictures, BesideTheDeviceTypesChoices) {
    DeviceTypeForm form;
    CDialogConfigDevice dialog(nullptr, nullptr, form);
    dialog.Show();
    PumpEvents();
    const wxRect picture = ExpectPicture(&dialog, kPictureDeviceType);
    for (int id : {CDialogConfigDevice::kTypeList, CDialogConfigDevice::kSerial, CDialogConfigDevice::kUsb})
        EXPECT_LT(picture.GetRight(), dialog.FindWindow(id)->GetPosition().x) << id;
    EXPECT_LE(picture.y, dialog.FindWindow(CDialogConfigDevice::kTypeList)->GetRect().GetBottom());
    Close(dialog);
}

TEST(Pictures, NumbersWithoutAPictureGiveNone) {
    EXPECT_FALSE(LoadPicture(101).IsOk());
    EXPECT_EQ(nullptr, PictureData(0).data);
    EXPECT_TRUE(LoadPicture(kPictureLogo).IsOk());
}
