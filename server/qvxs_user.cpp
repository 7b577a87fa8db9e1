// The login check against the "user" sections of the settings.
#include "server/qvxs_user.h"

#include <openssl/crypto.h>

#include <cstdio>
#include <cstring>

#include "common/cfg_tree.h"
#include "common/err.h"
#include "common/md5.h"
#include "server/qvxs.h"

namespace {

constexpr size_t kDigestText = 2 * MD5_DIGEST_SIZE;

// The password's digest as 32 lowercase hexadecimal digits.
void digest_text(const char *password, char text[kDigestText + 1]) {
    md5_ctx_t context;
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_init(&context);
    md5_update(&context, password, strlen(password));
    md5_final(digest, &context);
    for (size_t i = 0; i < MD5_DIGEST_SIZE; ++i)
        snprintf(text + 2 * i, 3, "%02x", digest[i]);
    OPENSSL_cleanse(digest, sizeof digest);
}

// Equal digests, compared in a time that does not depend on where they
// differ.
bool same_digest(const char *stored, const char *computed) {
    if (strlen(stored) != kDigestText) return false;
    return CRYPTO_memcmp(stored, computed, kDigestText) == 0;
}

}  // namespace

bool qvxs_user_rights(const char *word, uint8_t *rights) {
    uint8_t value = 0;
    bool known = true;
    switch (word != nullptr ? word[0] : '\0') {
    case 'a': value = 15; break;
    case 's': value = 7; break;
    case 'w': value = 3; break;
    case 'r': value = 1; break;
    case 'n': value = 0; break;
    default: known = false; break;
    }
    if (rights != nullptr) *rights = value;
    return known;
}

uint8_t qvxs_user_login(const char *user, const char *password) {
    if (user == nullptr || password == nullptr) return 0;
    qvxs_debug(LOG_DEBUG_CALL, "qvxs_user_login(login = %s)", user);
    char computed[kDigestText + 1];
    digest_text(password, computed);
    uint8_t result = 0;
    bool matched = false;
    bool any_user = false;
    cfg_tree_t *settings = qvxs_settings_lock();
    if (settings == nullptr) return 0;
    cfg_iter_t iter;
    if (cfg_section_first(settings, "user", &iter)) {
        while (cfg_node_t *entry = cfg_section_next_node(settings, &iter)) {
            any_user = true;
            const char *id = cfg_node_name(entry);
            const char *login = cfg_node_get(entry, "login");
            if (login == nullptr) {
                qvxs_log(LOG_LEVEL_WARNING, "conf: missing login for /user/%s", id);
                continue;
            }
            if (strcmp(login, user) != 0) continue;
            matched = true;
            const char *stored = cfg_node_get(entry, "password");
            const char *rights = cfg_node_get(entry, "rights");
            if (stored == nullptr) {
                // An entry without a digest is locked rather than open to
                // any password.
                qvxs_log(LOG_LEVEL_WARNING, "conf: missing password for /user/%s, locked account",
                         id);
            } else if (!same_digest(stored, computed)) {
                qvxs_debug(LOG_DEBUG_INFO, "qvxs_user_login(): invalid password for user %s", user);
            } else if (rights == nullptr) {
                qvxs_log(LOG_LEVEL_WARNING,
                         "conf: missing rights for /user/%s, assuming locked account", id);
            } else {
                qvxs_debug(LOG_DEBUG_INFO, "qvxs_user_login(): rights for user '%s': '%s'", user,
                           rights);
                if (!qvxs_user_rights(rights, &result))
                    qvxs_log(LOG_LEVEL_WARNING, "config data: unknown right '%c' for user '%s'",
                             rights[0], user);
            }
            break;
        }
    }
    if (!any_user) {
        // The installation's default administrator, kept as a digest like
        // every other password; none when it is not configured.
        const char *login = cfg_get(settings, "default_admin", "login");
        const char *stored = cfg_get(settings, "default_admin", "password");
        if (login != nullptr && stored != nullptr && strcmp(login, user) == 0) {
            matched = true;
            if (same_digest(stored, computed)) {
                qvxs_debug(LOG_DEBUG_INFO, "qvxs_user_login(): default admin logged in");
                result = 255;
            } else {
                qvxs_debug(LOG_DEBUG_INFO, "qvxs_user_login(): invalid password for user %s",
                           user);
            }
        }
    }
    qvxs_settings_unlock();
    OPENSSL_cleanse(computed, sizeof computed);
    if (!matched) qvxs_debug(LOG_DEBUG_INFO, "qvxs_user_login(): user '%s' not found", user);
    return result;
}

int qvxs_user_check(cfg_tree_t *settings) {
    cfg_iter_t iter;
    if (!cfg_section_first(settings, "user", &iter)) return 0;
    while (cfg_node_t *entry = cfg_section_next_node(settings, &iter)) {
        const char *id = cfg_node_name(entry);
        const char *rights = cfg_node_get(entry, "rights");
        if (cfg_node_get(entry, "login") == nullptr)
            return qvxs_report_error(QVXS_ERR_CONFIGURATION, ERR_INVALID_DATA,
                                     "conf: missing login for /user/%s", id);
        if (rights == nullptr)
            return qvxs_report_error(QVXS_ERR_CONFIGURATION, ERR_INVALID_DATA,
                                     "conf: missing rights for /user/%s", id);
        if (!qvxs_user_rights(rights, nullptr))
            return qvxs_report_error(QVXS_ERR_CONFIGURATION, ERR_INVALID_DATA,
                                     "config data: unknown right '%c' for user '%s'",
                                     rights[0] != '\0' ? rights[0] : '?',
                                     cfg_node_get(entry, "login"));
    }
    return 0;
}
