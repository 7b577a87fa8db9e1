// The graph of the window tests: two series of one axis, one of them with
// a two-hour gap, and a threshold, between 05:30 and 10:30 of a day.
#pragma once

#include <memory>

#include <wx/gdicmn.h>

#include "qvxcwin/logdata/CLogData.h"
#include "qvxcwin/logdata/GraphModel.h"

namespace graph_fixture {

constexpr uint32_t kRed = 0x0000FF;    // COLORREF
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kGreen = 0x00D800;

// 2024-05-01 local.
int64_t At(int hour, int minute = 0);
// "t" 20,5 21,5 21,5 22,5 every half hour from 06:00; "t2" 23,0 at 06:00,
// 24,0 at 07:00, then 25,0 at 09:00 and 24,5 at 10:00; "t max" 23,5 from
// 06:00 to 10:00.
std::unique_ptr<CLogDataNoFile> Log();
// t red, t2 blue and the threshold green, from 05:30 to 10:30.
void Show(GraphModel &model, CLogData &log);
// Where a raw value at a time lies on the drawn plot.
wxPoint Point(const GraphModel &model, int64_t t, int raw);

}  // namespace graph_fixture
