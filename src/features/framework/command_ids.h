// The source of the command ids a screen attaches to its writes. One per
// screen or dialog state: the same id while consecutive payloads encode to the
// same JSON text, a fresh random UUID (version 4) whenever the text differs
// from the last one (so payloads A, B, A get three ids).
#pragma once

#include <QObject>
#include <QJSValue>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>

#include <optional>

namespace zm::fw {

// A fresh random UUID (version 4) without braces: the part of a payload that
// makes each press of a one-shot action (set a mode, recalibrate) a new command.
QString freshUuid();

class CommandIds {
public:
    // The id for this payload list; map members keep their insertion order
    // in the encoded text, so a different order gives a different id.
    QString forPayload(const nlohmann::ordered_json& payload);
    // The same for a payload already encoded as JSON text.
    QString forPayloadText(const QString& jsonText);

private:
    std::optional<QString> m_lastPayload;
    std::optional<QString> m_lastId;
};

// QML form, declared by a screen's state (`ZorvelCommandIds { id: ids }`).
class ZorvelCommandIds : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ZorvelCommandIds(QObject* parent = nullptr) : QObject(parent) {}

    // The id of a JavaScript payload list, encoded with JSON.stringify by the
    // caller's engine so object members keep their insertion order.
    Q_INVOKABLE QString forPayload(const QJSValue& payload);

private:
    CommandIds m_ids;
};

} // namespace zm::fw
