// Picture resources: PNG images of our own, built into the program, by
// their resource numbers.
#pragma once

#include <cstddef>

class wxBitmap;

enum PictureId : unsigned {
    kPictureLanguage = 155,     // over the first-start language choice
    kPictureLogo = 178,         // the about box's logo
    kPictureDeviceType = 1010,  // beside the device type's choices
};

struct PictureBytes {
    const unsigned char *data = nullptr;
    size_t size = 0;
};

// The PNG bytes of a number; empty for a number without a picture.
PictureBytes PictureData(unsigned id);
// The picture of a number; an invalid bitmap for a number without one.
wxBitmap LoadPicture(unsigned id);
