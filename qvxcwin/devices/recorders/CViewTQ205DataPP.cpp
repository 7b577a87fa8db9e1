#include "qvxcwin/devices/recorders/CViewTQ205DataPP.h"

#include "qvxcwin/app/DocTemplates.h"

namespace {

template <typename View>
wxView *make_view() {
    return new View;
}

// The templates of the two windows make these views from the start.
const struct Registration {
    Registration() {
        SetViewFactories("CViewTQ205DataPP", nullptr, make_view<CViewTQ205DataPP>);
        SetViewFactories("CViewTQ226DataPP", nullptr, make_view<CViewTQ226DataPP>);
    }
} k_registration;

}  // namespace
