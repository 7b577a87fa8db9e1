#include "qvxcwin/app/AppGraphEnvironment.h"

#include "qvxcwin/app/CApp.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/graph/GraphEnvironment.h"

namespace {

// Graph titles and the dialog's available range in the program's date form.
std::string date_time_text(int64_t time) {
    TextBuf buf;
    FormatDateTimeBuf(buf, time);
    return buf;
}

class AppGraphEnvironment : public GraphEnvironment {
public:
    GraphOptions Options() const override {
        const ClientConfig &c = GetClientConfig();
        GraphOptions o;
        o.fg_colour = static_cast<uint32_t>(c.m_fgColor);
        o.bk_colour = static_cast<uint32_t>(c.m_bkColor);
        o.legend = c.m_legend;
        o.min_max = c.m_minMax;
        o.line_width = c.m_lineWidth;
        o.grid_x = c.m_gridX;
        o.grid_y = c.m_gridY;
        o.draw_point = c.m_drawPoint;
        o.auto_range_margin = c.m_autoRangeMargin;
        o.data.decimal_separator = c.GetDecimalSeparator();
        o.data.mkt_activation_energy = c.m_mktActivationEnergy;
        o.data.mkt_gas_constant = c.m_mktGasConstant;
        o.data.date_time_text = date_time_text;
        return o;
    }
    cfg_tree_t *ConfigTree() override { return GetClientConfig().tree(); }
    int SaveConfig() override { return GetClientConfig().Save(); }
    void ShowOptions(int page, wxWindow *) override {
        if (CApp *app = GetApp()) app->ShowOptions(page);
    }
};

}  // namespace

void InstallGraphEnvironment() {
    static AppGraphEnvironment environment;
    SetGraphEnvironment(&environment);
}
