#pragma once

#include <QByteArray>
#include <exception>

namespace farbidder::messaging {

// "ERROR : <what> Module : <module>" — the shape every caught failure is reported in; peers'
// operators grep their logs for these texts, so the module parts are kept letter for letter.
inline QByteArray ErrorText(const QByteArray& what, const char* module)
{
    return QByteArray("ERROR : ") + what + " Module : " + module;
}

inline QByteArray ErrorText(const std::exception& e, const char* module)
{
    return ErrorText(QByteArray(e.what()), module);
}

// The text of a failed whole-number conversion, as the peers' logs show it.
inline QByteArray NotAnIntegerText(const QByteArray& token)
{
    return "'" + token + "' is not a valid integer value";
}

} // namespace farbidder::messaging
