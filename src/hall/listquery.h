#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>

namespace farbidder::hall {

// The query of a list-page address: "name=value" pairs between "&", names without regard to
// case, values percent-decoded (UTF-8, or Latin-1 where the bytes are not UTF-8). A value may
// hold "?" and "=": the buyer's client nests the page in "To=...?url=Page.asp".
class TListQuery {
public:
    static TListQuery Parse(QByteArrayView query);

    QString Value(const char* name) const { return values_.value(QByteArray(name).toLower()); }
    // The page named by the "url" inside "To", or by "url" itself.
    QString Page() const;

private:
    QHash<QByteArray, QString> values_;
};

} // namespace farbidder::hall
