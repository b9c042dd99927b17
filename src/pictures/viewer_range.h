#pragma once
// The arithmetic of the picture viewer: the range and steps of a scroll bar for a picture and
// a viewer, and whether a picture fits inside the viewer. Pure functions over sizes in twips;
// never touches a widget or a picture.

namespace kvizbor {

struct Scroll_Range {
    int maximum = 10;
    int small_change = 1;
    int large_change = 1;
};

// A picture more than 10 twips larger than the viewer scrolls over the difference (rounded,
// halves to even) in steps of a tenth of it; any other picture gets 0 to 10 in steps of 1.
Scroll_Range viewer_scroll_range(double picture_extent, double viewer_extent);

// The picture fits when the viewer is larger in both directions; one that fits exactly does not.
bool picture_fits(double viewer_width, double viewer_height, double picture_width,
                  double picture_height);

} // namespace kvizbor
