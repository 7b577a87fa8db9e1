// A flat header model with a recording parent and window host.
#pragma once

#include <functional>
#include <vector>

#include "qvxcwin/controls/CFlatHeaderCtrlModel.h"

// Plays both the parent that gets the header's notifications and the window the header works in.
// Notifications are collected in order, while the host calls only leave their latest state, so a
// test reads the outcome from the fields after driving the model.
struct HeaderRecorder : CFlatHeaderCtrlModel::Listener, CFlatHeaderCtrlModel::Host {
    std::vector<FlatHeaderNotify> notes;
    std::vector<bool> fittingDuringNote;
    // Supplies the parent's reply; while it is empty each notification is answered with 0.
    std::function<long(const FlatHeaderNotify&)> answer;
    int parentWidth = 0;
    CFlatHeaderCtrlModel* model = nullptr;

    bool capture = false;
    bool dragImage = false;
    bool allowDragImage = true;
    wxPoint dragImageAt;
    bool marker = false;
    wxPoint markerAt;
    FlatHeaderCursor cursor = FlatHeaderCursor::Native;
    wxRect dropTargetRect;

    long OnHeaderNotify(FlatHeaderNotify& n) override {
        notes.push_back(n);
        // A recorder without a model notes false here.
        fittingDuringNote.push_back(model && model->IsFittingColumns());
        return answer ? answer(n) : 0;
    }
    int HeaderParentWidth() override { return parentWidth; }

    void HeaderCaptureMouse(bool on) override { capture = on; }
    // The assignment is meant: the result is stored and returned at once, so with allowDragImage
    // off the model is told that there is no image.
    bool HeaderCreateDragImage(int, const wxRect&) override { return dragImage = allowDragImage; }
    void HeaderMoveDragImage(const wxPoint& p) override { dragImageAt = p; }
    void HeaderDestroyDragImage() override { dragImage = false; }
    wxSize HeaderDragImageSize() override { return {20, 10}; }
    void HeaderShowDropMarker(const wxPoint& p, int) override {
        marker = true;
        markerAt = p;
    }
    void HeaderHideDropMarker() override { marker = false; }
    void HeaderSetCursor(FlatHeaderCursor c) override { cursor = c; }
    bool HeaderDropTargetRect(uintptr_t, wxRect& r) override {
        r = dropTargetRect;
        // An empty rectangle, the default, means that there is no drop target.
        return !r.IsEmpty();
    }

    int Count(int code) const {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const FlatHeaderNotify& x : notes) n += x.code == code;
        return n;
    }
};

// A header of the given widths with texts "C0", "C1", ..., lParam = index.
struct HeaderFixture {
    CFlatHeaderCtrlModel model;
    HeaderRecorder rec;

    explicit HeaderFixture(std::vector<int> widths, int height = 20) {
        // The recorder keeps the address of this model, so the fixture has to stay where it was
        // constructed.
        rec.model = &model;
        model.SetListener(&rec);
        model.SetHost(&rec);
        model.SetClientSize(wxSize(1000, height));
        for (size_t i = 0; i < widths.size(); ++i) {
            FlatHeaderItem it;
            it.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_LPARAM;
            it.width = widths[i];
            it.text = wxString::Format("C%zu", i);
            it.format = HDF_STRING;
            it.lParam = static_cast<intptr_t>(i);
            model.InsertItem(static_cast<int>(i), it);
        }
        rec.notes.clear();
    }
    int Width(int item) const {
        FlatHeaderItem it;
        // The mask names the fields wanted, so only the width is asked for.
        it.mask = HDI_WIDTH;
        model.GetItem(item, it);
        return it.width;
    }
    std::vector<int> Widths() const {
        std::vector<int> w;
        for (int i = 0; i < model.GetItemCount(); ++i) w.push_back(Width(i));
        return w;
    }
    void SetEx(int item, uint32_t style, int min, int max) {
        HDITEMEX ex;
        ex.style = style;
        ex.minWidth = min;
        ex.maxWidth = max;
        model.SetItemEx(item, &ex);
    }
    // Press, move and release the left button as the window would.
    void Press(wxPoint p) {
        // The hit test precedes the button event at the same point, and Move keeps that order.
        // Release sends no hit test and passes 0, since the button is no longer down.
        model.OnHitTest(p);
        model.OnLButtonDown(MK_LBUTTON, p);
    }
    void Move(wxPoint p) {
        model.OnHitTest(p);
        model.OnMouseMove(MK_LBUTTON, p);
    }
    void Release(wxPoint p) { model.OnLButtonUp(0, p); }
};
