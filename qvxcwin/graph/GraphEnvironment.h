// What the graph windows take from the program: the client options they
// draw with, the client configuration that keeps the analysis profiles,
// and the program options dialog. The program sets its own at start; the
// default (defaults, a tree in memory) serves tests and hosts without one.
#pragma once

#include "common/cfg_tree.h"
#include "qvxcwin/logdata/GraphModel.h"

class wxWindow;

class GraphEnvironment {
public:
    GraphEnvironment();
    virtual ~GraphEnvironment();
    GraphEnvironment(const GraphEnvironment &) = delete;
    GraphEnvironment &operator=(const GraphEnvironment &) = delete;

    // "options/graph", the decimal separator and the texts, read afresh.
    virtual GraphOptions Options() const;
    // The client configuration (profiles live under "profiles/...").
    virtual cfg_tree_t *ConfigTree();
    // Writes the configuration file; 0, or the code after the program's
    // own message.
    virtual int SaveConfig();
    // The program options on a page (the graph view's "Opcje globalne").
    virtual void ShowOptions(int page, wxWindow *parent);

private:
    cfg_tree_t m_tree;
};

GraphEnvironment &GetGraphEnvironment();
// nullptr brings the default back.
void SetGraphEnvironment(GraphEnvironment *environment);
