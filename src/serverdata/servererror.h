#pragma once

#include <QString>
#include <stdexcept>

namespace farbidder::serverdata {

// An error of the data-server client: a dataset that is not open, a field that is not there, a
// value that does not convert, a request that cannot be put on the wire. The text is the one
// the connect sequence shows after "Fout bij inloggen Asta: ".
class EAstaError : public std::runtime_error {
public:
    explicit EAstaError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString Text() const { return QString::fromStdString(what()); }
};

} // namespace farbidder::serverdata
