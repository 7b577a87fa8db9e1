// Users of the server: the "user" sections of the settings, each with a
// login, the MD5 digest of its password and a rights letter.
#pragma once
#include <cstdint>

// The rights byte of the login (0 = refused).
uint8_t qvxs_user_login(const char *user, const char *password);
// The rights byte of a rights word: a 15, s 7, w 3, r 1, n 0, by its first
// letter; false for any other letter (rights 0).
bool qvxs_user_rights(const char *word, uint8_t *rights);
