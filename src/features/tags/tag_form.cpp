/*
 * Holds the rules of the tag form and the state behind it. The free functions decide title,
 * selected swatch and check mark colour from plain values; the state object stores the inputs and
 * derives title, swatches and result from them on each read. One shared changed signal covers the
 * properties, so a setter that emits it refreshes the derived ones too.
 */
#include "features/tags/tag_form.h"

namespace zm::tags {

const QStringList& tagPalette()
{
    static const QStringList palette{
        QStringLiteral("#E53935"), QStringLiteral("#FB8C00"), QStringLiteral("#F9A825"), QStringLiteral("#43A047"),
        QStringLiteral("#00897B"), QStringLiteral("#1E88E5"), QStringLiteral("#3949AB"), QStringLiteral("#8E24AA"),
        QStringLiteral("#D81B60"), QStringLiteral("#6D4C41"),
    };
    return palette;
}

QString tagFormTitle(const QString& configuredTitle, const QString& parentTagId, bool asGroup)
{
    if (!configuredTitle.isEmpty())
        return configuredTitle;
    if (!parentTagId.isEmpty())
        return QStringLiteral("新建二级标签");
    return asGroup ? QStringLiteral("新建标签组") : QStringLiteral("新建标签");
}

bool swatchSelected(const std::optional<QString>& current, const QString& swatch)
{
    // No colour selects no swatch, and " #e53935" selects "#E53935".
    return current && current->trimmed().toUpper() == swatch.toUpper();
}

bool defaultColorSelected(const std::optional<QString>& current) { return !current || current->trimmed().isEmpty(); }

bool darkCheckOn(const QString& swatch)
{
    const QColor c = QColor::fromString(swatch);
    // Perceived brightness (ITU-R BT.601 weights) on 0–255.
    const double brightness = 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue();
    // "#F9A825" comes to about 177 and gets a dark mark; "#FB8C00" comes to about 157 and gets a
    // light one.
    return brightness > 160;
}

void TagFormState::setConfiguredTitle(const QString& v)
{
    if (v == m_configuredTitle)
        return;
    m_configuredTitle = v;
    emit changed();
}

void TagFormState::setParentTagId(const QString& v)
{
    if (v == m_parentTagId)
        return;
    m_parentTagId = v;
    emit changed();
}

void TagFormState::setGroupOption(bool v)
{
    if (v == m_groupOption)
        return;
    m_groupOption = v;
    emit changed();
}

// Has no equality check, unlike the other setters: setting the same text again still has to
// discard a colour picked meanwhile.
void TagFormState::setInitialColor(const QString& v)
{
    m_initialColor = v;
    const QString trimmed = v.trimmed();
    m_color = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    emit changed();
}

void TagFormState::setAsGroup(bool v)
{
    if (v == m_asGroup)
        return;
    // Stored even while the group option is off; asGroup() combines both flags.
    m_asGroup = v;
    emit changed();
}

QList<TagSwatch> TagFormState::swatches() const
{
    QList<TagSwatch> out;
    for (const QString& color : tagPalette())
        out.append(TagSwatch{color, swatchSelected(m_color, color), darkCheckOn(color)});
    return out;
}

void TagFormState::pickColor(const QString& swatch)
{
    m_color = swatch;
    emit changed();
}

void TagFormState::clearColor()
{
    m_color.reset();
    emit changed();
}

TagFormResult TagFormState::resultFor(const QString& name) const
{
    return TagFormResult{name.trimmed(), asGroup(), m_color.has_value(), m_color.value_or(QString())};
}

} // namespace zm::tags
