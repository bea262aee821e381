#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

namespace farbidder::test {

// The objects of a tool's JSON-lines output.
inline QList<QJsonObject> JsonLines(const QByteArray& text)
{
    QList<QJsonObject> out;
    for (const QByteArray& line : text.split('\n')) {
        if (!line.isEmpty())
            out.append(QJsonDocument::fromJson(line).object());
    }
    return out;
}

} // namespace farbidder::test
