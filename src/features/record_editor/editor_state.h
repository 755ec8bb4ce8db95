// What the record editor shows, in groups of plain values. The view model
// (record_editor_notifier.h) exposes each group as one property with its own
// change signal, emitted only when a value of the group changed, so a key
// press redraws the amount line and not the category grid.
#pragma once

#include "ui/kit/account_picker_entry.h"
#include "ui/kit/qml_codes.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace zm::editor {

// The bottom panel of the editor (QML: EditorPanelModes, below).
enum class BottomPanelMode { customKeypad = 0, frequentRemarks = 1, osKeyboard = 2 };

// Mode and progress: `progress` (signal progressChanged).
struct EditorProgress {
    Q_GADGET
    QML_VALUE_TYPE(editorProgress)
    Q_PROPERTY(bool editing MEMBER editing)
    Q_PROPERTY(bool copying MEMBER copying)
    Q_PROPERTY(bool loading MEMBER loading)
    Q_PROPERTY(bool saving MEMBER saving)
    Q_PROPERTY(bool canSubmit MEMBER canSubmit)
    Q_PROPERTY(QString errorMessage MEMBER errorMessage)
    Q_PROPERTY(bool savedAgainBanner MEMBER savedAgainBanner)
    // The smart quick prefill may be offered: a new record while no save runs.
    Q_PROPERTY(bool smartPrefillAvailable MEMBER smartPrefillAvailable)

public:
    bool editing = false;
    bool copying = false;
    bool loading = true;
    bool saving = false;
    bool canSubmit = false;
    QString errorMessage;
    bool savedAgainBanner = false;
    bool smartPrefillAvailable = false;

    bool operator==(const EditorProgress&) const = default;
};

// The amount line, the conversion and the discount: `amounts` (signal
// amountsChanged).
struct EditorAmounts {
    Q_GADGET
    QML_VALUE_TYPE(editorAmounts)
    Q_PROPERTY(QString amountText MEMBER amountText)
    Q_PROPERTY(int amountCursor MEMBER amountCursor)
    // "= 12.50" while the expression holds a pending operator and evaluates cleanly, else "".
    Q_PROPERTY(QString amountPreview MEMBER amountPreview)
    Q_PROPERTY(bool hasPendingOperator MEMBER hasPendingOperator)
    Q_PROPERTY(QString targetAmountText MEMBER targetAmountText)
    Q_PROPERTY(bool targetAmountManual MEMBER targetAmountManual)
    // The converted amount for display ("0.00" while nothing can be computed).
    Q_PROPERTY(QString convertedPreview MEMBER convertedPreview)
    // The exchange rate of the pair is missing: the converted amount stays empty.
    Q_PROPERTY(bool rateMissing MEMBER rateMissing)
    Q_PROPERTY(QString discountText MEMBER discountText)
    // The transfer's discount line ("" when there is no discount) and whether it is an error.
    Q_PROPERTY(QString discountSummary MEMBER discountSummary)
    Q_PROPERTY(bool discountSummaryError MEMBER discountSummaryError)
    // The currency pair: (entry currency, account currency) or, for a
    // transfer, (source account's, target account's); the chosen bill
    // currency, "" while it follows the account's.
    Q_PROPERTY(QString sourceCurrency MEMBER sourceCurrency)
    Q_PROPERTY(QString targetCurrency MEMBER targetCurrency)
    Q_PROPERTY(QString sourceSymbol MEMBER sourceSymbol)
    Q_PROPERTY(QString targetSymbol MEMBER targetSymbol)
    Q_PROPERTY(QString billCurrency MEMBER billCurrency)

public:
    QString amountText;
    int amountCursor = 0;
    QString amountPreview;
    bool hasPendingOperator = false;
    QString targetAmountText;
    bool targetAmountManual = false;
    QString convertedPreview;
    bool rateMissing = false;
    QString discountText;
    QString discountSummary;
    bool discountSummaryError = false;
    QString sourceCurrency;
    QString targetCurrency;
    QString sourceSymbol;
    QString targetSymbol;
    QString billCurrency;

    bool operator==(const EditorAmounts&) const = default;
};

// The record's place: `present` false when it has none; the coordinates
// are NaN when the place carries none.
struct EditorLocation {
    Q_GADGET
    QML_VALUE_TYPE(editorLocation)
    Q_PROPERTY(bool present MEMBER present CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString simpleName MEMBER simpleName CONSTANT)
    // What the toolbar shows (the short name, else the full one).
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(double lat MEMBER lat CONSTANT)
    Q_PROPERTY(double lng MEMBER lng CONSTANT)

public:
    bool present = false;
    QString name;
    QString simpleName;
    QString label;
    double lat = qQNaN();
    double lng = qQNaN();

    // Coordinates compare by their bits, so that two places without them
    // (NaN) are equal.
    bool operator==(const EditorLocation& other) const
    {
        auto same = [](double a, double b) { return (qIsNaN(a) && qIsNaN(b)) || a == b; };
        return present == other.present && name == other.name && simpleName == other.simpleName && label == other.label
            && same(lat, other.lat) && same(lng, other.lng);
    }
};

// A visible category of the grid and the subcategory strip.
struct EditorCategory {
    Q_GADGET
    QML_VALUE_TYPE(editorCategory)
    Q_PROPERTY(qint64 id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    // -1 for a top-level category.
    Q_PROPERTY(qint64 parentCatId MEMBER parentCatId CONSTANT)
    Q_PROPERTY(QString colorFill MEMBER colorFill CONSTANT)
    // The category kind (0 expense, 1 income).
    Q_PROPERTY(int type MEMBER type CONSTANT)

public:
    qint64 id = -1;
    QString name;
    QString icon;
    qint64 parentCatId = -1;
    QString colorFill;
    int type = 0;

    friend bool operator==(const EditorCategory&, const EditorCategory&) = default;
};

// A visible tag of the tag picker.
struct EditorTag {
    Q_GADGET
    QML_VALUE_TYPE(editorTag)
    Q_PROPERTY(QString tagId MEMBER tagId CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    // Blank for a top-level tag.
    Q_PROPERTY(QString parentTagId MEMBER parentTagId CONSTANT)
    Q_PROPERTY(bool isGroup MEMBER isGroup CONSTANT)
    Q_PROPERTY(QString color MEMBER color CONSTANT)

public:
    QString tagId;
    QString name;
    QString parentTagId;
    bool isGroup = false;
    QString color;

    friend bool operator==(const EditorTag&, const EditorTag&) = default;
};

// A currency of the currency picker.
struct EditorCurrency {
    Q_GADGET
    QML_VALUE_TYPE(editorCurrency)
    Q_PROPERTY(QString code MEMBER code CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString symbol MEMBER symbol CONSTANT)

public:
    QString code;
    QString name;
    QString symbol;

    friend bool operator==(const EditorCurrency&, const EditorCurrency&) = default;
};

// The lists above as QML sequences.
struct EditorCategoryList {
    Q_GADGET
    QML_FOREIGN(QList<zm::editor::EditorCategory>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::editor::EditorCategory)
};
struct EditorTagList {
    Q_GADGET
    QML_FOREIGN(QList<zm::editor::EditorTag>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::editor::EditorTag)
};
struct EditorCurrencyList {
    Q_GADGET
    QML_FOREIGN(QList<zm::editor::EditorCurrency>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::editor::EditorCurrency)
};

// The record's type, book, category, accounts and details: `entry` (signal
// entryChanged). Account ids of -1 mean "no account"; a category of -1 none.
struct EditorEntry {
    Q_GADGET
    QML_VALUE_TYPE(editorEntry)
    Q_PROPERTY(int type MEMBER type)
    Q_PROPERTY(qint64 bookId MEMBER bookId)
    Q_PROPERTY(qint64 categoryId MEMBER categoryId)
    Q_PROPERTY(qint64 parentCategoryId MEMBER parentCategoryId)
    Q_PROPERTY(qint64 assetId MEMBER assetId)
    Q_PROPERTY(qint64 fromAssetId MEMBER fromAssetId)
    Q_PROPERTY(qint64 toAssetId MEMBER toAssetId)
    Q_PROPERTY(qint64 defaultAccountId MEMBER defaultAccountId)
    Q_PROPERTY(QString feeText MEMBER feeText)
    Q_PROPERTY(bool feeFromTarget MEMBER feeFromTarget)
    Q_PROPERTY(QStringList tagIds MEMBER tagIds)
    Q_PROPERTY(QString remark MEMBER remark)
    // The remark field's error: the ledger's refusal of the remark's
    // characters ("" when it passes), shown at the field as it is typed.
    Q_PROPERTY(QString remarkError MEMBER remarkError)
    Q_PROPERTY(QDateTime recordTime MEMBER recordTime)
    Q_PROPERTY(bool excludeBudget MEMBER excludeBudget)
    Q_PROPERTY(bool excludeExIn MEMBER excludeExIn)
    // The record's image file names, and those added in this session and
    // not saved yet (pinned against clean-up).
    Q_PROPERTY(QStringList images MEMBER images)
    Q_PROPERTY(QStringList stagedImages MEMBER stagedImages)
    Q_PROPERTY(bool showImages MEMBER showImages)
    Q_PROPERTY(zm::editor::EditorLocation location MEMBER location)
    // The entry toolbar wants templates, frequent remarks and so on.
    Q_PROPERTY(bool frequentRemarksEnabled MEMBER frequentRemarksEnabled)

public:
    int type = 0;
    qint64 bookId = 0;
    qint64 categoryId = -1;
    qint64 parentCategoryId = -1;
    qint64 assetId = -1;
    qint64 fromAssetId = -1;
    qint64 toAssetId = -1;
    qint64 defaultAccountId = -1;
    QString feeText;
    bool feeFromTarget = false;
    QStringList tagIds;
    QString remark;
    QString remarkError;
    QDateTime recordTime;
    bool excludeBudget = false;
    bool excludeExIn = false;
    QStringList images;
    QStringList stagedImages;
    bool showImages = false;
    EditorLocation location;
    bool frequentRemarksEnabled = false;

    bool operator==(const EditorEntry&) const = default;
};

// The lists of the pickers: `lists` (signal listsChanged).
struct EditorLists {
    Q_GADGET
    QML_VALUE_TYPE(editorLists)
    // Visible categories of the form's book and category type.
    Q_PROPERTY(QList<zm::editor::EditorCategory> categories MEMBER categories)
    // Accounts selectable in the form's book, as the account picker reads
    // them.
    Q_PROPERTY(QList<zm::ui::AccountPickerEntry> accounts MEMBER accounts)
    // Visible tags.
    Q_PROPERTY(QList<zm::editor::EditorTag> tags MEMBER tags)
    Q_PROPERTY(QList<zm::editor::EditorCurrency> currencies MEMBER currencies)

public:
    QList<EditorCategory> categories;
    QList<ui::AccountPickerEntry> accounts;
    QList<EditorTag> tags;
    QList<EditorCurrency> currencies;

    bool operator==(const EditorLists&) const = default;
};

// The panels and the layout (signal panelsChanged; each is its own writable
// property of the view model).
struct EditorPanels {
    int bottomPanelMode = 0;
    bool desktopKeypadPanelOpen = false;
    bool desktopRemarksPanelOpen = false;
    bool showAllRemarks = false;
    bool desktop = true;
    bool centeredModal = false;

    bool operator==(const EditorPanels&) const = default;
};

// The editor's bottom panels for QML as the singleton `EditorPanelModes`:
// one constant property per BottomPanelMode, holding its code, so QML compares `m.bottomPanelMode ===
// EditorPanelModes.frequentRemarks` instead of a bare number.
class EditorPanelModes : public QObject {
    Q_OBJECT
    ZM_QML_CODES(EditorPanelModes)
    ZM_QML_CODE(customKeypad, BottomPanelMode::customKeypad)
    ZM_QML_CODE(frequentRemarks, BottomPanelMode::frequentRemarks)
    ZM_QML_CODE(osKeyboard, BottomPanelMode::osKeyboard)
};

} // namespace zm::editor
