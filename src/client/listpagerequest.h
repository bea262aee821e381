#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace farbidder::app {

// A list page to open in a window of its own. The list pages' browser runs in a program of its
// own (farbidder-lists), so the request travels as one line of JSON on that program's input.
struct TListPageRequest {
    QString Title;
    QString Address;
    bool AddressBoxEnabled = false;
    // The LANGUAGE setting when the page was asked for; the window keeps it.
    int Language = 1;

    // One line, ended by a line feed.
    QByteArray ToLine() const;
    // Nothing, with the reason in `error`, for a line that is not a whole request.
    static std::optional<TListPageRequest> FromLine(const QByteArray& line, QString& error);

    bool operator==(const TListPageRequest&) const = default;
};

} // namespace farbidder::app
