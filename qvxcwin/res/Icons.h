// Icon resources: the image of an icon number as the toolkit's art provider
// draws it (the program ships no icon files of its own).
#pragma once

// The art id (wxArtID) of an icon number; nullptr for a number without one.
const char *IconArt(unsigned id);
