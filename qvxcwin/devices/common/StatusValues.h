// The values page's source of a model over its status record type S, as a
// table of plain functions: a model gives the table, the shared values
// page does the rest.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "qvxcwin/devices/framework/CDialogDeviceValuesPP.h"

// The functions without a default must be set, as StatusValueSource calls them unchecked; those
// that default to null may be left out, and the source then answers for them.
template <typename S>
struct StatusValuesTable {
    using Status = S;
    std::optional<S> (*copy)(CDeviceGeneric &device);
    uint32_t (*layout_key)(const S &status);
    bool (*has_channel)(const S &status, int channel);
    ValueChannelCell (*channel)(const S &status, int channel);
    ValueRowCell (*row)(const S &status, uint32_t id);
    // The graph (all null: no graph of its own).
    std::shared_ptr<CLogData> (*graph_log)(CDeviceGeneric &device) = nullptr;
    int64_t (*graph_key)(const S &status) = nullptr;
    ValueGraphSpan (*graph_span)(const S &status, int64_t now) = nullptr;
    std::vector<ValueGraphSeries> (*graph_plan)(const S &status, const std::function<bool(uint32_t)> &taken) = nullptr;
    // The state line's note (null: none).
    wxString (*note)(const S &status) = nullptr;
};

// Copy takes one record and the other methods answer from it, so the cells of one refresh agree
// with each other; GraphLog goes back to the device instead.
template <typename S>
class StatusValueSource : public ValuePageSource {
public:
    // Only a reference is kept, so the table must outlive the source.
    explicit StatusValueSource(const StatusValuesTable<S> &table) : m_table(table) {}

    // A failed copy also drops the record of the copy before, so old values cannot pass for new
    // ones.
    bool Copy(CDeviceGeneric &device) override {
        m_status = m_table.copy(device);
        return m_status.has_value();
    }
    // The record is read without a check, here and in the cell methods: call them only after a
    // Copy that returned true, since dereferencing an empty optional is undefined.
    uint32_t LayoutKey() const override { return m_table.layout_key(*m_status); }
    bool HasChannel(int channel) const override { return m_table.has_channel(*m_status, channel); }
    ValueChannelCell Channel(int channel) const override { return m_table.channel(*m_status, channel); }
    ValueRowCell Row(uint32_t id) const override { return m_table.row(*m_status, id); }
    std::shared_ptr<CLogData> GraphLog(CDeviceGeneric &device) const override {
        return m_table.graph_log != nullptr ? m_table.graph_log(device) : nullptr;
    }
    int64_t GraphKey() const override { return m_table.graph_key != nullptr ? m_table.graph_key(*m_status) : 0; }
    // When the table has no function for it, the base class picks the span and the record is not
    // read.
    ValueGraphSpan GraphSpan(int64_t now) const override {
        return m_table.graph_span != nullptr ? m_table.graph_span(*m_status, now) : ValuePageSource::GraphSpan(now);
    }
    std::vector<ValueGraphSeries> GraphPlan(const std::function<bool(uint32_t)> &taken) const override {
        return m_table.graph_plan != nullptr ? m_table.graph_plan(*m_status, taken) : std::vector<ValueGraphSeries>();
    }
    wxString Note() const override { return m_table.note != nullptr ? m_table.note(*m_status) : wxString(); }

private:
    const StatusValuesTable<S> &m_table;
    std::optional<S> m_status;
};
