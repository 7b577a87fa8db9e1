// The key-check patterns of other programs' ".qdm" files, kept in the client
// options ("options/qdm", "key_checks": 16 hex digits each, separated by
// commas) so that their enciphered files prove their passwords too.
#pragma once

#include "qvxcwin/logdata/LogDataOptions.h"

class ClientConfig;

class ClientKeyChecks : public KeyCheckPatterns {
public:
    // At most this many are kept; the oldest goes first.
    static constexpr size_t kMost = 16;

    explicit ClientKeyChecks(ClientConfig &config) : m_config(config) {}
    std::vector<Pattern> Known() const override;
    // Written to "qvxc.cfg" at once.
    void Remember(const Pattern &pattern) override;

private:
    ClientConfig &m_config;
};
