/*
 * Gathers the colours taken by both sources into one list, repeats included; PickGraphColour then
 * chooses against the background of the current options.
 */
#include "qvxcwin/graph/PickGraphColor.h"

#include "qvxcwin/graph/GraphEnvironment.h"
#include "qvxcwin/logdata/GraphColours.h"

uint32_t PickGraphColor(const std::vector<SeriesListRow> *list, const CGraphSeriesList *series) {
    std::vector<uint32_t> used;
    if (list != nullptr)
        for (const SeriesListRow &r : *list) used.push_back(r.data);
    if (series != nullptr)
        for (const auto &s : series->series) used.push_back(s->colour);
    return PickGraphColour(GetGraphEnvironment().Options().bk_colour, used);
}
