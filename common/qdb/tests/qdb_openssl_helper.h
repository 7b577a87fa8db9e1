// Runs the openssl command-line tool as an independent peer for the ciphers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

std::string qdb_test_hex(const uint8_t *data, size_t n);
// cipher: "des-cfb", "bf-cfb" or "rc4"; IV of eight zero bytes.
bool qdb_test_openssl_enc(const std::string &cipher, const std::string &key_hex, bool encrypt,
                          const std::vector<uint8_t> &in, std::vector<uint8_t> *out);
