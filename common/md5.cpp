// OpenSSL 3 marks the MD5_* calls deprecated in favour of EVP, which would
// put the context on the heap; the digest itself is unchanged.
#define OPENSSL_SUPPRESS_DEPRECATED 1

#include "common/md5.h"

#include <openssl/crypto.h>

#include "common/err.h"

int md5_init(md5_ctx_t *context)
{
    if (!context)
        return ERR_INVALID_PARAMETER;
    MD5_Init(&context->state);
    return ERR_OK;
}

int md5_update(md5_ctx_t *context, const void *bytes, size_t length)
{
    if (!context || (!bytes && length))
        return ERR_INVALID_PARAMETER;
    if (length)
        MD5_Update(&context->state, bytes, length);
    return ERR_OK;
}

int md5_final(uint8_t digest[MD5_DIGEST_SIZE], md5_ctx_t *context)
{
    if (!context || !digest)
        return ERR_INVALID_PARAMETER;
    MD5_Final(digest, &context->state);
    // The context held the tail of the message (the login hashes passwords).
    OPENSSL_cleanse(context, sizeof *context);
    return ERR_OK;
}
