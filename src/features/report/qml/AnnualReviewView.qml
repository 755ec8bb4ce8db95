pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The "年度报告" tab: the review of the year, its highlights (the largest
// expense and income open their record), the top five expense categories,
// the accounts and discounts, and closing words. Wide windows lay the cards
// out as a grid.
Item {
    id: view
    property var vm
    property var page
    readonly property var r: vm.review

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: body.implicitHeight + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        GridLayout {
            id: body
            objectName: view.page.wide ? "annual-report-desktop-grid" : "annual-report-review-column"
            width: Math.min(scroller.width - 24, view.page.wide ? 1360 : (Adaptive.isDesktop ? 760 : 100000))
            x: (scroller.width - width) / 2
            columns: view.page.wide ? 2 : 1
            columnSpacing: 12
            rowSpacing: 12

            // ---- review ----
            TrendCard {
                objectName: "annual-review-card"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                RowLayout {
                    spacing: 8
                    ZorvelIcon { name: "menu_book_rounded"; width: 22; height: 22; color: Theme.primary }
                    Label { text: view.r.title || ""; font.pixelSize: 17; font.weight: Font.Bold; color: Theme.onSurface; textFormat: Text.PlainText }
                }
                Label {
                    objectName: "annual-review-intro"
                    textFormat: Text.PlainText
                    text: view.r.intro || ""
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    MetricBox { objectName: "annual-metric-count"; icon: "receipt_long_rounded"; tone: Theme.primary; label: "记账总笔数"; value: view.r.countText || "" }
                    MetricBox { objectName: "annual-metric-savings"; icon: "trending_up_rounded"; tone: view.page.tealColor; label: "年度储蓄率"; value: view.r.savingsText || "" }
                    MetricBox { objectName: "annual-metric-days"; icon: "calendar_today_rounded"; tone: view.page.amberColor; label: "活跃记账天"; value: view.r.activeDaysText || "" }
                }
                Rectangle {
                    objectName: "annual-busiest-day"
                    visible: !!view.r.busiestLine
                    Layout.fillWidth: true
                    implicitHeight: busiest.implicitHeight + 16
                    radius: 10
                    color: Theme.alpha(view.page.amberColor, 0.12)
                    RowLayout {
                        id: busiest
                        anchors.fill: parent
                        anchors.margins: 8
                        spacing: 6
                        ZorvelIcon { name: "star_rounded"; width: 18; height: 18; color: view.page.amberColor }
                        Label { text: view.r.busiestLine || ""; wrapMode: Text.Wrap; Layout.fillWidth: true; color: Theme.onSurface; textFormat: Text.PlainText }
                    }
                }
            }

            // ---- highlights ----
            TrendCard {
                objectName: "annual-highlights-card"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                RowLayout {
                    spacing: 8
                    ZorvelIcon { name: "emoji_events_rounded"; width: 22; height: 22; color: view.page.amberColor }
                    Label { text: "收支之最"; font.pixelSize: 17; font.weight: Font.Bold; color: Theme.onSurface }
                }
                RecordTile {
                    objectName: "annual-report-max-expense-record-tile"
                    visible: view.r.maxExpense.shown
                    record: view.r.maxExpense
                    tone: view.page.expenseColor
                    glyph: "arrow_downward_rounded"
                    label: "单笔最高支出"
                }
                RecordTile {
                    objectName: "annual-report-max-income-record-tile"
                    visible: view.r.maxIncome.shown
                    record: view.r.maxIncome
                    tone: view.page.incomeColor
                    glyph: "arrow_upward_rounded"
                    label: "单笔最高收入"
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    MonthTile {
                        objectName: "annual-peak-expense-month"
                        label: "支出最多月"; month: view.r.peakExpenseMonth || "-"; amount: view.r.peakExpenseAmount || "-"
                        tone: view.page.expenseColor
                    }
                    MonthTile {
                        objectName: "annual-peak-income-month"
                        label: "收入最多月"; month: view.r.peakIncomeMonth || "-"; amount: view.r.peakIncomeAmount || "-"
                        tone: view.page.incomeColor
                    }
                }
            }

            // ---- categories ----
            TrendCard {
                objectName: "annual-categories-card"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.rowSpan: view.page.wide ? 2 : 1
                Layout.alignment: Qt.AlignTop
                RowLayout {
                    spacing: 8
                    ZorvelIcon { name: "pie_chart_rounded"; width: 22; height: 22; color: view.page.tealColor }
                    Label { text: "年度支出构成 Top 榜"; font.pixelSize: 17; font.weight: Font.Bold; color: Theme.onSurface }
                }
                Label {
                    objectName: "annual-categories-empty"
                    visible: !view.r.categories || view.r.categories.length === 0
                    text: "暂无支出分类数据"
                    color: Theme.onSurfaceVariant
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 8
                    Layout.bottomMargin: 8
                }
                Repeater {
                    model: view.r.categories || []
                    ColumnLayout {
                        id: categoryRow
                        required property var modelData
                        objectName: "annual-category-row-" + modelData.rank
                        Layout.fillWidth: true
                        spacing: 6
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            Rectangle {
                                objectName: "annual-category-badge"
                                readonly property bool podium: categoryRow.modelData.rank <= 3
                                width: 22; height: 22; radius: 11
                                color: podium ? view.page.amberColor : Theme.nestedSurfaceColor
                                Label {
                                    anchors.centerIn: parent
                                    textFormat: Text.PlainText
                                    text: categoryRow.modelData.rank
                                    font.pixelSize: 12
                                    font.weight: Font.Bold
                                    color: parent.podium ? "black" : Theme.onSurfaceVariant
                                }
                            }
                            Label { text: categoryRow.modelData.name; font.weight: Font.DemiBold; elide: Text.ElideRight; Layout.fillWidth: true; color: Theme.onSurface; textFormat: Text.PlainText }
                            Label { text: categoryRow.modelData.shareText; color: Theme.onSurfaceVariant; textFormat: Text.PlainText }
                            Label {
                                textFormat: Text.PlainText
                                text: categoryRow.modelData.amountText
                                font.weight: Font.Bold
                                color: Theme.onSurface
                                fontSizeMode: Text.HorizontalFit
                                minimumPixelSize: 9
                                horizontalAlignment: Text.AlignRight
                                Layout.preferredWidth: Math.min(120, implicitWidth)
                                Layout.maximumWidth: 120
                            }
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            Layout.preferredHeight: 6
                            radius: 4
                            color: Theme.nestedSurfaceColor
                            Rectangle {
                                width: parent.width * categoryRow.modelData.share
                                height: parent.height
                                radius: 4
                                color: categoryRow.modelData.rank === 1 ? view.page.amberColor : Theme.primary
                            }
                        }
                    }
                }
            }

            // ---- accounts and discounts ----
            TrendCard {
                objectName: "annual-accounts-card"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                RowLayout {
                    spacing: 8
                    ZorvelIcon { name: "account_balance_wallet_rounded"; width: 22; height: 22; color: Theme.primary }
                    Label { text: "账户与优惠"; font.pixelSize: 17; font.weight: Font.Bold; color: Theme.onSurface }
                }
                InfoRow {
                    objectName: "annual-top-asset"
                    visible: view.r.hasTopAsset
                    icon: "credit_card_rounded"
                    title: view.r.topAssetTitle
                    subtitle: view.r.topAssetSubtitle
                }
                InfoRow {
                    objectName: "annual-discount"
                    visible: !!view.r.discountText
                    icon: "local_offer_rounded"
                    title: "全年优惠立减"
                    subtitle: view.r.discountText || ""
                }
                Label {
                    objectName: "annual-accounts-empty"
                    visible: !!view.r.accountsEmpty
                    text: "暂无账户与优惠统计"
                    color: Theme.onSurfaceVariant
                }
            }

            // ---- closing words ----
            TrendCard {
                objectName: "annual-closing-card"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                color: Theme.alpha(Theme.primaryContainer, 0.3)
                ZorvelIcon { name: "format_quote_rounded"; width: 34; height: 34; color: view.page.amberColor }
                Label { text: "年度寄语"; font.pixelSize: 17; font.weight: Font.Bold; color: Theme.onSurface }
                Label {
                    objectName: "annual-closing-text"
                    textFormat: Text.PlainText
                    text: view.r.closing || ""
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    color: Theme.onSurface
                }
            }
        }
    }

    component MetricBox: Rectangle {
        property string icon
        property color tone
        property string label
        property string value
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: metric.implicitHeight + 20
        radius: 12
        color: Theme.nestedSurfaceColor
        ColumnLayout {
            id: metric
            anchors.centerIn: parent
            width: parent.width - 12
            spacing: 4
            ZorvelIcon { name: parent.parent.icon; width: 20; height: 20; color: parent.parent.tone; Layout.alignment: Qt.AlignHCenter } // qmllint disable type
            Label { text: parent.parent.label; font.pixelSize: 12; color: Theme.onSurfaceVariant; Layout.alignment: Qt.AlignHCenter; textFormat: Text.PlainText } // qmllint disable type
            Label {
                objectName: parent.parent.objectName + "-value"
                textFormat: Text.PlainText
                text: parent.parent.value // qmllint disable type
                font.pixelSize: 17
                font.weight: Font.Bold
                color: Theme.onSurface
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 9
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
        }
    }

    component RecordTile: AbstractButton {
        id: tile
        property var record: null
        property color tone
        property string glyph
        property string label
        Layout.fillWidth: true
        implicitHeight: 64
        hoverEnabled: true
        leftPadding: 12
        rightPadding: 12
        onClicked: if (record && record.shown) view.page.openRecord(record.recordId)
        background: Rectangle {
            radius: 12
            color: Theme.alpha(tile.tone, tile.hovered ? 0.16 : 0.10)
        }
        contentItem: RowLayout {
            spacing: 10
            ZorvelIcon { name: tile.glyph; width: 22; height: 22; color: tile.tone }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label { text: tile.label; font.pixelSize: 12; color: Theme.onSurfaceVariant; textFormat: Text.PlainText }
                Label { text: tile.record ? tile.record.category : ""; font.weight: Font.Bold; elide: Text.ElideRight; Layout.fillWidth: true; color: Theme.onSurface; textFormat: Text.PlainText }
            }
            Label {
                textFormat: Text.PlainText
                text: tile.record ? tile.record.amountText : ""
                font.weight: Font.Bold
                font.pixelSize: 16
                color: tile.tone
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 9
                horizontalAlignment: Text.AlignRight
                Layout.preferredWidth: Math.min(132, implicitWidth)
                Layout.maximumWidth: 132
            }
        }
    }

    component MonthTile: Rectangle {
        id: monthTile
        property string label
        property string month
        property string amount
        property color tone
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: monthColumn.implicitHeight + 20
        radius: 12
        color: Theme.alpha(tone, 0.10)
        ColumnLayout {
            id: monthColumn
            anchors.fill: parent
            anchors.margins: 10
            spacing: 2
            Label { text: monthTile.label; font.pixelSize: 12; color: Theme.onSurfaceVariant; textFormat: Text.PlainText }
            Label { objectName: monthTile.objectName + "-month"; text: monthTile.month; font.pixelSize: 18; font.weight: Font.Bold; color: Theme.onSurface; textFormat: Text.PlainText }
            Label { objectName: monthTile.objectName + "-amount"; text: monthTile.amount; color: monthTile.tone; font.weight: Font.DemiBold; textFormat: Text.PlainText }
        }
    }

    component InfoRow: RowLayout {
        id: info
        property string icon
        property string title
        property string subtitle
        Layout.fillWidth: true
        spacing: 12
        Rectangle {
            width: 40; height: 40; radius: 20
            color: Theme.alpha(Theme.primary, 0.12)
            ZorvelIcon { anchors.centerIn: parent; name: info.icon; width: 20; height: 20; color: Theme.primary }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label { text: info.title; elide: Text.ElideRight; Layout.fillWidth: true; color: Theme.onSurface; font.weight: Font.DemiBold; textFormat: Text.PlainText }
            Label { objectName: info.objectName + "-subtitle"; text: info.subtitle; font.pixelSize: 12; color: Theme.onSurfaceVariant; textFormat: Text.PlainText }
        }
    }
}
