// The program's own settings: the configuration tree of "qvxc.cfg" in the
// user's configuration folder, and the cached user options that the whole
// program reads often (number, list, date and time forms, graph looks, the
// two constants of the mean kinetic temperature).
#pragma once

#include <cstdint>
#include <string>

#include "common/cfg_tree.h"
#include "qvxcwin/controls/FormatOptions.h"

// The tree as an object; every number is written and read independently of
// the process locale.
class CConfigTree {
public:
    CConfigTree();
    virtual ~CConfigTree();
    CConfigTree(const CConfigTree &) = delete;
    CConfigTree &operator=(const CConfigTree &) = delete;

    cfg_tree_t *tree() { return &m_tree; }
    const cfg_tree_t *tree() const { return &m_tree; }

    // The value as a whole number (text that is not one reads as 0); the
    // default when the section or key is missing.
    int32_t GetInt(const char *path, const char *key, int32_t def) const;
    // The same for a section named by pieces ending with nullptr.
    int32_t GetIntAt(int32_t def, const char *key, ...) const __attribute__((sentinel));
    double GetDouble(const char *path, const char *key, double def) const;
    const char *GetStringAt(const char *key, ...) const __attribute__((sentinel));
    // "%d"; the result of cfg_set.
    int SetInt(const char *path, const char *key, int32_t value);
    // "%0.10f" with a point.
    int SetDouble(const char *path, const char *key, double value);

private:
    cfg_tree_t m_tree;
};

class ClientConfig : public CConfigTree, public FormatOptions {
public:
    ClientConfig();

    // What the text helpers and displays read: the separator in force (a
    // point until the options are read) and the date form.
    char DecimalSeparator() const override { return m_decimal != 0 ? m_decimal : '.'; }
    int DateFormat() const override { return m_dateFormat; }

    // Reads "qvxc.cfg" of the folder. 0 (a missing file too: defaults; a
    // damaged one is kept aside as "qvxc.cfg.damaged", the user told, and
    // the defaults used), or the code after message 5089 with the file's
    // name.
    int Load(const std::string &folder);
    int Save();  // 0, or the code after message 5090
    void ReadOptions();
    void WriteOptions();
    const std::string &path() const { return m_path; }

    // c = 0: the user locale's separator.
    void SetDecimalSeparator(char c);
    char GetDecimalSeparator() const { return m_decimal; }
    char GetConfiguredDecimalSeparator() const { return m_decimal_configured; }
    // Where the locale's separator comes from (tests set their own).
    static void SetSystemSeparatorSource(char (*source)());

    int32_t m_listSeparator = 0;   // 0 system, 1 semicolon, 2 tab
    int32_t m_dateFormat = 0;      // 0 system short, 1 system long, 2 YYYY.MM.DD
    int32_t m_timeFormat = 0;      // 0 system, 1 HH:MM:SS
    int32_t m_autoRangeMargin = 0; // percent, 0-1000
    int32_t m_drawPoint = 0;       // point-joining gap, minutes, 0-1440
    int32_t m_lineWidth = 0;       // 1-20
    int32_t m_bkColor = 0;         // COLORREF
    int32_t m_fgColor = 0;         // COLORREF
    int32_t m_legend = 0;
    int32_t m_minMax = 0;
    int32_t m_gridX = 0;
    int32_t m_gridY = 0;
    double m_mktGasConstant = 0;      // J mol-1 K-1, above 0 and below 100
    double m_mktActivationEnergy = 0; // kJ mol-1, 42-125

private:
    std::string m_path;
    char m_decimal_configured = 0;
    char m_decimal = 0;
};

// A decimal separator the options may hold: 0 (the system's) or a visible
// ASCII character.
bool IsValidDecimalSeparator(int32_t value);

// The program's settings in force.
ClientConfig &GetClientConfig();
