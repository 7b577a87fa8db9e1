// One control of a value panel as the layout manager places it: its
// weights (percent of the panel) and the aspect limits that cut its slot.
#pragma once

class CControlStaticBase;

// A rectangle as left, top, right, bottom, as the placement rules count.
struct PanelBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const PanelBox &) const = default;
};

class CControlLayoutItem {
public:
    explicit CControlLayoutItem(CControlStaticBase *control = nullptr) : control(control) {}

    // On: weights come from the control's preferred size at each layout
    // (both are cleared until then); off: the weights are fixed.
    void SetAutoSize(bool on);
    void SetAspectLimits(double minimum, double maximum) {
        min_aspect = minimum;
        max_aspect = maximum;
    }
    // Auto-sized and the control asks for another size than at the last
    // layout.
    bool IsDirty() const;
    // The slot cut to the aspect limits (right and bottom inclusive, as
    // the limits count both edges).
    PanelBox Fit(PanelBox r) const;
    // The control's window to a fitted slot, without repaint.
    void Move(const PanelBox &place) const;

    double PreferredWidth() const;
    double PreferredHeight() const;

    CControlStaticBase *control;  // owned by the layout's list
    bool separator = false;       // left out of the panel's scale
    bool auto_size = true;
    double width_weight = 100;
    double height_weight = 100;
    double min_aspect = 0.75;
    double max_aspect = 1.5;
    double last_width = 1.0;
    double last_height = 1.0;
    // Preferred size of an item without a control (tests of the rules).
    double own_width = 1.0, own_height = 1.0;
};
