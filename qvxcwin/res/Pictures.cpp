/*
 * Maps picture numbers to PNG bytes linked into the program and decodes them into bitmaps on
 * request. An unknown number gives empty bytes and, from them, an invalid bitmap.
 */
#include "qvxcwin/res/Pictures.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/mstream.h>

// The build writes these from the PNG files in pictures/.
extern const unsigned char qvx_picture_language[];
extern const size_t qvx_picture_language_size;
extern const unsigned char qvx_picture_logo[];
extern const size_t qvx_picture_logo_size;
extern const unsigned char qvx_picture_device_type[];
extern const size_t qvx_picture_device_type_size;

PictureBytes PictureData(unsigned id) {
    switch (id) {
        case kPictureLanguage: return {qvx_picture_language, qvx_picture_language_size};
        case kPictureLogo: return {qvx_picture_logo, qvx_picture_logo_size};
        case kPictureDeviceType: return {qvx_picture_device_type, qvx_picture_device_type_size};
        default: return {};
    }
}

// Each call decodes anew. A picture that fails to decode also gives an invalid bitmap, so callers
// check IsOk().
wxBitmap LoadPicture(unsigned id) {
    const PictureBytes bytes = PictureData(id);
    if (bytes.data == nullptr) return wxBitmap();
    // Registered only if absent; wxImage takes ownership of the handler.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream in(bytes.data, bytes.size);
    const wxImage image(in, wxBITMAP_TYPE_PNG);
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}
