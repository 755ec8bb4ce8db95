#include "core/sha256.h"

#include <QCryptographicHash>
#include <QIODevice>
#include <QMessageAuthenticationCode>

#include <openssl/evp.h>

#include <dlfcn.h>

#include <new>
#include <optional>

namespace zm::crypto {

namespace {

constexpr int kDigestBytes = 32;

// The libcrypto functions the digests use, resolved from the library loaded
// by its file name (ZM_LIBCRYPTO_SONAME, the build's libcrypto).
struct LibCrypto {
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&EVP_MD_CTX_new) contextNew = nullptr;
    decltype(&EVP_MD_CTX_free) contextFree = nullptr;
    decltype(&EVP_DigestInit_ex) init = nullptr;
    decltype(&EVP_DigestUpdate) update = nullptr;
    decltype(&EVP_DigestFinal_ex) finish = nullptr;
    decltype(&PKCS5_PBKDF2_HMAC) pbkdf2 = nullptr;
    // SHA-256 fetched from the library's provider once: a digest named by
    // EVP_sha256() is fetched again at every call, which costs more than
    // hashing a short text.
    const EVP_MD* md = nullptr;
};

template <typename F>
bool resolve(void* handle, const char* name, F& out)
{
    out = reinterpret_cast<F>(::dlsym(handle, name));
    return out != nullptr;
}

// The functions of the loaded library, or none when it cannot be loaded or
// lacks one of them. Loaded once per process and never unloaded.
std::optional<LibCrypto> loadLibCrypto()
{
    void* handle = ::dlopen(ZM_LIBCRYPTO_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return std::nullopt;
    LibCrypto f;
    const bool complete = resolve(handle, "EVP_sha256", f.sha256) && resolve(handle, "EVP_MD_CTX_new", f.contextNew)
        && resolve(handle, "EVP_MD_CTX_free", f.contextFree) && resolve(handle, "EVP_DigestInit_ex", f.init)
        && resolve(handle, "EVP_DigestUpdate", f.update) && resolve(handle, "EVP_DigestFinal_ex", f.finish)
        && resolve(handle, "PKCS5_PBKDF2_HMAC", f.pbkdf2);
    if (!complete)
        return std::nullopt;
    // Libraries before 3.0 have no explicit fetch; their EVP_sha256() is the
    // implementation itself.
    decltype(&EVP_MD_fetch) fetch = nullptr;
    if (resolve(handle, "EVP_MD_fetch", fetch))
        f.md = fetch(nullptr, "SHA256", nullptr);
    if (!f.md)
        f.md = f.sha256();
    return f;
}

// The library's functions for `backend`, or null for Qt's (asked for, or
// libcrypto not loadable).
const LibCrypto* libCryptoFor(Backend backend)
{
    if (backend != Backend::libcrypto)
        return nullptr;
    static const std::optional<LibCrypto> loaded = loadLibCrypto();
    return loaded ? &*loaded : nullptr;
}

// One HMAC-SHA256 keyed once, computed again for each message.
class HmacSha256 {
public:
    explicit HmacSha256(QByteArrayView key) : m_mac(QCryptographicHash::Sha256, QByteArray(key.data(), key.size())) {}
    QByteArray of(QByteArrayView first, QByteArrayView second = {})
    {
        m_mac.reset();
        m_mac.addData(first.data(), first.size());
        if (!second.isEmpty())
            m_mac.addData(second.data(), second.size());
        return m_mac.result();
    }

private:
    QMessageAuthenticationCode m_mac;
};

// RFC 8018's PBKDF2 over Qt's HMAC: block i is U1 ^ U2 ^ ... ^ Uc with
// U1 = HMAC(password, salt || INT(i)) and Uj = HMAC(password, Uj-1).
QByteArray pbkdf2OverQt(QByteArrayView password, QByteArrayView salt, int iterations, int length)
{
    HmacSha256 hmac(password);
    QByteArray out;
    out.reserve(length);
    for (quint32 block = 1; out.size() < length; ++block) {
        const char index[4] = {char(block >> 24), char(block >> 16), char(block >> 8), char(block)};
        QByteArray u = hmac.of(salt, QByteArrayView(index, 4));
        QByteArray t = u;
        for (int round = 1; round < iterations; ++round) {
            u = hmac.of(u);
            for (int i = 0; i < kDigestBytes; ++i)
                t[i] = char(t[i] ^ u[i]);
        }
        out.append(t.left(length - out.size()));
    }
    return out;
}

} // namespace

Backend activeBackend() { return libCryptoFor(Backend::libcrypto) ? Backend::libcrypto : Backend::qt; }

struct Sha256::State {
    const LibCrypto* lib = nullptr;
    EVP_MD_CTX* context = nullptr;
    std::optional<QCryptographicHash> qt;
};

Sha256::Sha256() : Sha256(activeBackend()) {}

Sha256::Sha256(Backend backend) : m_state(std::make_unique<State>())
{
    m_state->lib = libCryptoFor(backend);
    if (m_state->lib) {
        m_state->context = m_state->lib->contextNew();
        if (!m_state->context || m_state->lib->init(m_state->context, m_state->lib->md, nullptr) != 1) {
            if (m_state->context)
                m_state->lib->contextFree(m_state->context);
            throw std::bad_alloc();
        }
    } else {
        m_state->qt.emplace(QCryptographicHash::Sha256);
    }
}

Sha256::~Sha256()
{
    if (m_state->context)
        m_state->lib->contextFree(m_state->context);
}

void Sha256::addData(QByteArrayView bytes)
{
    if (m_state->context)
        m_state->lib->update(m_state->context, bytes.data(), static_cast<size_t>(bytes.size()));
    else
        m_state->qt->addData(bytes);
}

QByteArray Sha256::result()
{
    if (!m_state->context)
        return m_state->qt->result();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    m_state->lib->finish(m_state->context, digest, &length);
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length));
}

QString sha256HexOfText(const QString& text) { return QString::fromLatin1(sha256(text.toUtf8()).toHex()); }

namespace {

// One digest context per thread, made at the thread's first digest and
// used again for each: a context made and freed per digest cost more than
// hashing a short text. Freed when the thread ends (the main thread's before
// the library's own clean-up at exit).
class ThreadDigestContext {
public:
    explicit ThreadDigestContext(const LibCrypto& lib) : m_lib(lib), m_context(lib.contextNew()) {}
    ~ThreadDigestContext()
    {
        if (m_context)
            m_lib.contextFree(m_context);
    }
    ThreadDigestContext(const ThreadDigestContext&) = delete;
    ThreadDigestContext& operator=(const ThreadDigestContext&) = delete;

    // The digest of `bytes` into `digest`; false when the library fails.
    bool digest(QByteArrayView bytes, unsigned char* digest, unsigned int* length)
    {
        return m_context && m_lib.init(m_context, m_lib.md, nullptr) == 1
            && m_lib.update(m_context, bytes.data(), static_cast<size_t>(bytes.size())) == 1
            && m_lib.finish(m_context, digest, length) == 1;
    }

private:
    const LibCrypto& m_lib;
    EVP_MD_CTX* m_context;
};

} // namespace

QByteArray sha256(QByteArrayView bytes, Backend backend)
{
    if (const LibCrypto* lib = libCryptoFor(backend)) {
        thread_local ThreadDigestContext context(*lib);
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (context.digest(bytes, digest, &length) && length == kDigestBytes)
            return QByteArray(reinterpret_cast<const char*>(digest), kDigestBytes);
    }
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

std::optional<QByteArray> sha256OfDevice(QIODevice& device)
{
    constexpr qint64 kPiece = 1 << 20;
    Sha256 hash;
    QByteArray piece(kPiece, Qt::Uninitialized);
    for (;;) {
        const qint64 read = device.read(piece.data(), kPiece);
        if (read < 0)
            return std::nullopt;
        if (read == 0)
            break;
        hash.addData(QByteArrayView(piece.constData(), read));
    }
    return hash.result();
}

QByteArray pbkdf2HmacSha256(QByteArrayView password, QByteArrayView salt, int iterations, int length, Backend backend)
{
    if (iterations < 1 || length < 1)
        return {};
    if (const LibCrypto* lib = libCryptoFor(backend)) {
        QByteArray key(length, Qt::Uninitialized);
        if (lib->pbkdf2(password.data(), int(password.size()), reinterpret_cast<const unsigned char*>(salt.data()),
                        int(salt.size()), iterations, lib->md, length, reinterpret_cast<unsigned char*>(key.data()))
            == 1)
            return key;
    }
    return pbkdf2OverQt(password, salt, iterations, length);
}

} // namespace zm::crypto
