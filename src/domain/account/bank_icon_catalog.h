// The bank icon catalogue: the fixed table of bank logo assets and extra
// vector icons (payment platforms, card networks, social wallets, account
// kinds), the rules that turn an icon key into a drawable vector asset, and
// the recognition of a reviewed bank or a payment platform in a name.
// Pure data and pure functions; tables and patterns are built once.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zm::account {

inline constexpr const char* kBankReviewStatusReviewed = "reviewed";
inline constexpr const char* kBankReviewStatusLibrary = "source_label_only";

// One bank logo. Equality and hash cover every field but the colour.
struct BankIconDescriptor {
    QString key; // "builtin:bank." / "builtin:bank-icon." + code
    QString assetPath; // "assets/icons/banks/[library/]" + code + ".svg"
    QString displayName;
    QStringList aliases;
    std::optional<QString> reviewedId; // "bank." + code for a reviewed bank
    QString reviewStatus;
    QString defaultColorHex; // "#RRGGBB"

    bool operator==(const BankIconDescriptor& other) const;
    // "BankIconDescriptor(" + key + " -> " + assetPath + ")"
    QString toString() const;
};
size_t qHash(const BankIconDescriptor& descriptor, size_t seed = 0);

// One extra vector icon; found by its long key and by its canonical key.
struct ExtraVectorIconSpec {
    QString key;
    QString canonicalKey;
    QString assetPath;
    QString displayName;
    QString defaultColorHex;
    double insetFraction = 0.05; // share of the size left empty around the drawing
    QStringList aliases;
};

// A recognised institution: the icon key to store and its colour.
struct InstitutionAutoMatch {
    QString iconKey;
    QString colorHex;
    bool operator==(const InstitutionAutoMatch&) const = default;
};

// A key resolved to a drawable vector asset.
struct ResolvedVectorIcon {
    QString assetPath;
    QString canonicalKey;
    QString defaultColorHex;
    QString displayName;
    double insetFraction = 0.05;
};

class BankIconCatalog {
public:
    // The catalogue shipped with the application (213 banks, built once).
    static const BankIconCatalog& bundled();

    // Builds a catalogue from `entries` in order. Throws std::logic_error
    // "Duplicate built-in bank icon reference" when two share a key.
    explicit BankIconCatalog(QList<BankIconDescriptor> entries);

    const QList<BankIconDescriptor>& entries() const { return m_entries; }
    const QList<BankIconDescriptor>& reviewedEntries() const { return m_reviewed; }
    const QList<BankIconDescriptor>& libraryEntries() const { return m_library; }

    // The descriptor of the trimmed key, looked up exactly (case matters);
    // null when there is none. Valid as long as the catalogue.
    const BankIconDescriptor* descriptorFor(const QString& key) const;

    // The code of a "builtin:bank." or "builtin:bank-icon." key when it
    // matches the code pattern; none otherwise. The code need not exist.
    static std::optional<QString> codeFor(const QString& key);

private:
    QList<BankIconDescriptor> m_entries;
    QHash<QString, qsizetype> m_index;
    QList<BankIconDescriptor> m_reviewed;
    QList<BankIconDescriptor> m_library;
};

// The 28 extra vector icons, in picker order.
const QList<ExtraVectorIconSpec>& extraVectorIconSpecs();

// The extra vector icon under a long or canonical key; null when none.
const ExtraVectorIconSpec* extraVectorIconFor(const QString& key);

// The vector asset of an extra icon or a catalogue bank key (trimmed); none
// for blank or unknown keys.
std::optional<ResolvedVectorIcon> resolveBundledVectorIcon(const QString& key);

// Recognises one of the reviewed banks or a payment platform in an account
// name or a bank-card memo's bank name; none when nothing is recognised.
// `accountType` is the account kind code (4 loan, 6 credit; memos pass 6
// for a credit card and 0 otherwise).
std::optional<InstitutionAutoMatch> matchReviewedInstitution(const QString& name, int accountType,
                                                             bool isBankCardMemo = false);

} // namespace zm::account
