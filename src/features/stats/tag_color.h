// Tag colours on screen: the one conversion of a tag's stored colour text
// into a colour (over parseTagColorArgb), and its QML face `TagColor`
// (`TagColor.parseTagColor(text)`, `TagColor.colorOr(text, fallback)`), used
// by every tag dot, chip, bar and slice.
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zm::stats {

// The colour of a tag colour text: alpha, red, green and blue from the
// ARGB value parseTagColorArgb reads; none for absent, blank or unreadable
// text.
std::optional<QColor> parseTagColor(const std::optional<QString>& text);

// The colour of a slice at `index` (from 0) whose own colour does not read:
// the eight-colour tag palette, repeated.
QColor tagSlicePaletteColor(int index);

class TagColor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit TagColor(QObject* parent = nullptr) : QObject(parent) {}

    // The colour of `text` (a string, or null/undefined), or undefined when
    // it does not read.
    Q_INVOKABLE QVariant parseTagColor(const QVariant& text) const;
    // The colour of `text`, else `fallback`.
    Q_INVOKABLE QColor colorOr(const QVariant& text, const QColor& fallback) const;
    // The colour of `text`, else the palette colour of slice `index`.
    Q_INVOKABLE QColor sliceColor(const QVariant& text, int index) const;
};

} // namespace zm::stats
