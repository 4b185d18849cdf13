/*
 * Makes, stores and uses Ed25519 keys through OpenSSL. writeKeyPair() generates a key and writes
 * three new files, each created exclusively, with the private PEM at mode 0600. signWithKeyFile()
 * and publicKeyOfKeyFile() each read the private PEM afresh through readPrivateKey(), which
 * refuses other key types, and return a raw 64-byte signature or a raw 32-byte public key.
 */
#include "server/update_signing.h"

#include "base/hex_text.h"
#include "net/openssl_handles.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace ql {

namespace {

// A deleter that lets unique_ptr close a FILE when it leaves scope.
struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using Key = EvpKey;
using Context = EvpDigestContext;
using File = std::unique_ptr<std::FILE, FileClose>;

Key readPrivateKey(const std::string& path) {
    const File file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return nullptr;
    Key key(PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr));
    // A PEM key of another algorithm is released here and reported the same way as an unreadable
    // file.
    if (key && EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        return nullptr;
    return key;
}

std::string rawPublicKey(EVP_PKEY* key) {
    std::string raw(32, '\0');
    std::size_t length = raw.size();
    // An Ed25519 public key is 32 bytes; any other reported length yields an empty result.
    if (EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(raw.data()), &length) != 1 ||
        length != 32)
        return {};
    return raw;
}

// Opens a new file with the given mode; refuses an existing one.
File createFile(const std::string& path, mode_t mode) {
    // With O_EXCL, open fails when the name exists, even as a symbolic link; the mode is still
    // narrowed by the process's umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
    if (fd < 0)
        return nullptr;
    File file(::fdopen(fd, "wb"));
    // When there is no FILE to take over the descriptor, the descriptor is closed here.
    if (!file)
        ::close(fd);
    return file;
}

} // namespace

std::string writeKeyPair(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        return "cannot create " + dir + ": " + ec.message();
    Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    if (!key)
        return "cannot generate an Ed25519 key";
    const std::string privatePath = dir + "/" + std::string(kPrivateKeyFile);
    const std::string publicPath = dir + "/" + std::string(kPublicKeyFile);
    const std::string hexPath = dir + "/" + std::string(kPublicKeyHexFile);
    // Checks all three names before writing any of them, so an existing public file also stops the
    // private key from being written; O_EXCL still refuses a name created in between.
    for (const std::string* path : {&privatePath, &publicPath, &hexPath})
        if (std::filesystem::exists(*path))
            return *path + " exists already";
    {
        // Each file lives in its own block, so it is closed and its buffer flushed before the next
        // one is created.
        const File file = createFile(privatePath, 0600);
        if (!file || PEM_write_PrivateKey(file.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
            return "cannot write " + privatePath;
    }
    {
        const File file = createFile(publicPath, 0644);
        if (!file || PEM_write_PUBKEY(file.get(), key.get()) != 1)
            return "cannot write " + publicPath;
    }
    const std::string raw = rawPublicKey(key.get());
    const File file = createFile(hexPath, 0644);
    if (!file || raw.empty())
        return "cannot write " + hexPath;
    // The hex text ends in a newline, making 65 bytes in all.
    const std::string hex = hexEncode(raw) + "\n";
    if (std::fwrite(hex.data(), 1, hex.size(), file.get()) != hex.size())
        return "cannot write " + hexPath;
    return {};
}

Signature signWithKeyFile(const std::string& privateKeyPath, std::string_view data) {
    const Key key = readPrivateKey(privateKeyPath);
    if (!key)
        return {{}, "cannot read an Ed25519 private key from " + privateKeyPath};
    const Context context(EVP_MD_CTX_new());
    std::string signature(64, '\0');
    std::size_t length = signature.size();
    // Ed25519 takes no separate digest, so the init call gets a null one and the data is signed in
    // a single EVP_DigestSign call.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1 ||
        length != 64)
        return {{}, "cannot sign with " + privateKeyPath};
    return {std::move(signature), {}};
}

std::string publicKeyOfKeyFile(const std::string& privateKeyPath) {
    const Key key = readPrivateKey(privateKeyPath);
    return key ? rawPublicKey(key.get()) : std::string();
}

} // namespace ql
