// Users of the server: the "user" sections of the settings, each with a
// login, the MD5 digest of its password and a rights letter.
#pragma once
#include <cstdint>

// The rights byte of the login (0 = refused).
uint8_t qvxs_user_login(const char *user, const char *password);
// The rights byte of a rights word: a 15, s 7, w 3, r 1, n 0, by its first
// letter; false for any other letter (rights 0).
bool qvxs_user_rights(const char *word, uint8_t *rights);
// The "user" entries of a configuration as a login reads them: each with a
// login and a known rights letter; 0x30000009 naming the first that is not.
struct cfg_tree_t;
int qvxs_user_check(cfg_tree_t *settings);
