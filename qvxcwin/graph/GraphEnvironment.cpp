/*
 * Keeps one process-wide pointer to the environment in force. Until one is set, or after nullptr
 * is set, callers get a default built on first use, whose tree lives in memory and whose save
 * writes nothing and returns 0.
 */
#include "qvxcwin/graph/GraphEnvironment.h"

GraphEnvironment::GraphEnvironment() { cfg_init(&m_tree); }

GraphEnvironment::~GraphEnvironment() { cfg_free(&m_tree); }

GraphOptions GraphEnvironment::Options() const { return GraphOptions{}; }

cfg_tree_t *GraphEnvironment::ConfigTree() { return &m_tree; }

int GraphEnvironment::SaveConfig() { return 0; }

void GraphEnvironment::ShowOptions(int, wxWindow *) {}

namespace {

GraphEnvironment &fallback() {
    static GraphEnvironment environment;
    return environment;
}

GraphEnvironment *g_environment = nullptr;

}  // namespace

GraphEnvironment &GetGraphEnvironment() { return g_environment != nullptr ? *g_environment : fallback(); }

void SetGraphEnvironment(GraphEnvironment *environment) { g_environment = environment; }
