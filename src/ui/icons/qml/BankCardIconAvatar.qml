import QtQuick
import Zorvelmoor.Ui

// The avatar of a bank-card memo: its stored icon, else the logo recognised
// from the bank name, else the card kind's icon.
AssetIconAvatar {
    id: root

    property string metaText: ""
    property string bankName: ""
    property int cardKind: 0

    readonly property var cardVisual: IconVisuals.bankCard(metaText, bankName, cardKind)

    iconKey: cardVisual.key
    colorHex: cardVisual.colorHex
    name: bankName
    accountType: cardKind === BankCardTypes.credit ? AccountTypes.credit : AccountTypes.ordinary
    selected: false
}
