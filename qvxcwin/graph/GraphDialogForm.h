// The graph settings ("Konfiguracja wykresu") without its window: which
// series a graph shows in which colours, the value axes' ranges, the time
// range by preset and pickers, the time axis's mode, and the graph
// profiles. The dialog shows these and moves the user's clicks in.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "qvxcwin/controls/FormModel.h"
#include "qvxcwin/graph/ProfileChoice.h"
#include "qvxcwin/logdata/CGraphSeriesList.h"
#include "qvxcwin/logdata/SeriesListPair.h"
#include "qvxcwin/logdata/TimeRangePreset.h"

// Fields and controls.
enum GraphDialogField {
    kGraphProfileCombo = 1079,
    kGraphSaveProfile = 1080,
    kGraphDeleteProfile = 1081,
    kGraphAvailable = 1043,
    kGraphAdd = 1045,
    kGraphRemove = 1046,
    kGraphSelected = 1044,
    kGraphChangeColour = 1082,
    kGraphAxes = 1083,
    kGraphChangeAxis = 1084,
    kGraphPreset = 1051,
    kGraphFromDate = 1050,
    kGraphFromTime = 1053,
    kGraphToDate = 1052,
    kGraphToTime = 1054,
    kGraphAvailableFrom = 1055,
    kGraphAvailableTo = 1056,
    kGraphXAxisMode = 1426,  // radios 1426, 1427, 1429
    kGraphXAxisLength = 1428,
    kGraphXAxisStep = 1430,
};

// One value axis in the axis list.
struct GraphAxisRow {
    GraphAxis *axis = nullptr;
    std::string name;  // quantity key
    std::string unit;
    std::string min;   // "auto" or the shown minimum
    std::string max;
    bool selected = false;
};

// The range of one value axis ("Zakres osi Y wykresu").
class AxisRangeForm : public FormModel {
public:
    enum Field { kAuto = 1091, kMin = 1092, kMax = 1093 };

    AxisRangeForm();
    // The texts of the fields from the members, in the axis's decimals.
    void Load();
    // After the steps passed: the members from the fields.
    void Store();

    int m_auto = 1;
    std::string m_unit;
    std::string m_axisName;
    int32_t m_min = 0;
    int32_t m_max = 0;
    int m_decimals = 0;
};

class GraphDialogForm : public FormModel {
public:
    GraphDialogForm();

    // The caller's members (in and out).
    CLogData *m_logData = nullptr;
    CGraphSeriesList m_seriesList;
    int m_preset = -1;
    int64_t m_from = -1;
    int64_t m_to = -1;
    int m_xAxisMode = 0;       // 0 whole range, 1 fixed length, 2 fixed step
    int m_xAxisStep = 60;      // minutes
    int m_xAxisLength = 1440;  // minutes
    int m_presetSetsXAxis = 1;
    int m_useCaptions = 1;
    int m_editMode = 0;  // "Ok" / "Anuluj" instead of "Pokaż" / "Zamknij"
    int m_selectAll = 0;

    // Questions the form asks through dialogs of its own (scripted in tests):
    // a profile's name (false on Cancel) and an axis's range.
    std::function<bool(std::string &name)> ask_profile_name;
    std::function<bool(AxisRangeForm &form)> ask_axis_range;

    // What the dialog shows.
    SeriesListPair lists;
    std::vector<GraphAxisRow> axis_rows;
    ProfileChoice profiles{ProfileKind::Graph};  // its m_profileName is the dialog's
    TimeRange available;
    int64_t picker_from = 0;
    int64_t picker_to = 0;
    bool from_enabled = false;
    bool to_enabled = false;

    void Init();
    void ApplyTimeRange(bool set_x_axis);
    void OnTimeRangeChange(int preset);
    void SetPickerFrom(int64_t t) { picker_from = t; }
    void SetPickerTo(int64_t t) { picker_to = t; }
    void OnXAxisMode(int mode);
    bool LengthEnabled() const { return m_xAxisMode == 1; }
    // The minutes of the chosen time-axis mode: its length or its step.
    int XAxisMinutes() const { return m_xAxisMode == 1 ? m_xAxisLength : m_xAxisStep; }
    bool StepEnabled() const { return m_xAxisMode == 2; }

    void LoadProfile(int index);
    void SaveProfile();
    void DeleteProfile();
    void DetachProfile();

    void MoveToSelected(size_t row, int64_t colour = -1);
    void MoveToAvailable(size_t row);
    void MoveAllToSelected();
    void MoveAllToAvailable();
    void OnAddSeries();
    void OnRemoveSeries();
    bool CanAdd() const { return lists.CanAdd(); }
    bool CanRemove() const { return lists.CanRemove(); }
    bool CanChangeColour() const { return SeriesListPair::SelectedCount(lists.selected) == 1; }
    bool CanChangeAxis() const;

    void RefreshAxisList();
    // The first selected series' colour through the colour dialog.
    void OnChangeColour();
    // The first selected axis's range through its dialog.
    void OnChangeAxisRange();

    // OK: false (after the message) when no series is chosen or a field is
    // wrong; else the members take the choice.
    bool Accept();
    // The members from the fields and pickers, once the steps passed.
    void TakeChoice();
    // The members into the fields and back (the two minute fields and the
    // mode radios).
    void FieldsFromMembers();
    void MembersFromFields();

    // Texts shown for the available range.
    std::string AvailableFromText() const;
    std::string AvailableToText() const;

};
