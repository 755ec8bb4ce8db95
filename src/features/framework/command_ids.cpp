/*
 * Turns a payload into JSON text and hands out an id that changes only when that text does. Both
 * forPayload forms end in forPayloadText, which holds the one remembered pair of text and id.
 */
#include "features/framework/command_ids.h"

#include "core/json_text.h"

#include <QJSEngine>
#include <QJSValue>
#include <QUuid>

namespace zm::fw {

QString freshUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString CommandIds::forPayload(const nlohmann::ordered_json& payload)
{
    return forPayloadText(zm::jsontext::dump(payload));
}

QString CommandIds::forPayloadText(const QString& jsonText)
{
    if (m_lastPayload && m_lastId && *m_lastPayload == jsonText)
        return *m_lastId;
    // Text and id are replaced together, so a later match never returns an id made for another
    // text.
    m_lastPayload = jsonText;
    m_lastId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return *m_lastId;
}

QString ZorvelCommandIds::forPayload(const QJSValue& payload)
{
    QJSEngine* engine = qjsEngine(this);
    QString text;
    if (engine) {
        QJSValue stringify =
            engine->globalObject().property(QStringLiteral("JSON")).property(QStringLiteral("stringify"));
        text = stringify.call({payload}).toString();
    } else {
        text = payload.toString();
    }
    return m_ids.forPayloadText(text);
}

} // namespace zm::fw
