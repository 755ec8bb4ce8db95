// Raw rows of the bank icon catalogue; bank_icon_catalog builds the typed
// catalogue from them once.
#pragma once

#include <initializer_list>
#include <vector>

namespace zm::account {

struct BankRow {
    const char* code;
    const char* displayName;
    bool reviewed;
    const char* colorHex;
    std::vector<const char*> aliases;
};

struct ExtraRow {
    const char* key;
    const char* canonicalKey;
    const char* assetPath;
    const char* displayName;
    const char* colorHex;
    double insetFraction;
    std::vector<const char*> aliases;
};

const std::vector<BankRow>& bankRows();
const std::vector<ExtraRow>& extraRows();

} // namespace zm::account
