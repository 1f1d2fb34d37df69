/*
 * Computes MD5 digests through OpenSSL's EVP calls: begin() sets up a context, updates feed it
 * bytes, and end() finishes it as hex text. Any failure gives an empty string, while empty input
 * still gives a full digest, so callers can tell the two apart.
 */
#include "platform/net/Md5.h"

#include <openssl/evp.h>

#include <array>
#include <fstream>
#include <memory>

namespace qb {

namespace {

struct CtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_MD_CTX, CtxFree>;

std::string hex(const unsigned char* d, unsigned n) {
    static const char digits[] = "0123456789abcdef";
    std::string out(2 * n, '0');
    for (unsigned i = 0; i < n; ++i) {
        // High half first: the byte 0x3F becomes "3f".
        out[2 * i] = digits[d[i] >> 4];
        out[2 * i + 1] = digits[d[i] & 0xF];
    }
    return out;
}

Ctx begin() {
    Ctx c(EVP_MD_CTX_new());
    // A failed setup also comes back as null, so callers need a single check.
    if (c && EVP_DigestInit_ex(c.get(), EVP_md5(), nullptr) != 1) c.reset();
    return c;
}

std::string end(EVP_MD_CTX* c) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    if (EVP_DigestFinal_ex(c, d, &n) != 1) return {};
    return hex(d, n);
}

}  // namespace

std::string md5Hex(std::string_view data) {
    Ctx c = begin();
    if (!c || EVP_DigestUpdate(c.get(), data.data(), data.size()) != 1) return {};
    return end(c.get());
}

std::string md5Hex(std::span<const std::uint8_t> data) {
    return md5Hex(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

std::string md5HexOfFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    Ctx c = begin();
    if (!c) return {};
    std::array<char, 64 * 1024> buf;
    while (in) {
        in.read(buf.data(), buf.size());
        // The last read usually comes up short and sets the fail state, yet its bytes still count.
        if (in.gcount() > 0 && EVP_DigestUpdate(c.get(), buf.data(), static_cast<size_t>(in.gcount())) != 1) return {};
    }
    if (in.bad()) return {};
    return end(c.get());
}

}  // namespace qb
