/*
 * Turns a Qt socket error into a numeric code with SocketErrorCode, and a code into its text with
 * SocketErrorText, which searches kTexts in order. Every non-zero code SocketErrorCode returns has
 * an entry in kTexts, so a reported error always yields a text. 0, and any code missing from the
 * table, give an empty text.
 */
#include "messaging/socketerrors.h"

#include <algorithm>
#include <array>
#include <utility>

namespace farbidder::messaging {

namespace {

using Text = std::pair<int, const char*>;

// Each text starts with a blank so it can follow a code or message directly; the codes are unique,
// so the first match in SocketErrorText is the only one.
constexpr std::array kTexts{
    Text{10004, " Interrupted system call."},
    Text{10009, " Bad file number."},
    Text{10013, " Access denied."},
    Text{10014, " Bad address."},
    Text{10022, " Invalid argument."},
    Text{10024, " Too many open files."},
    Text{10035, " Operation would block."},
    Text{10036, " Operation now in progress."},
    Text{10037, " Operation already in progress."},
    Text{10038, " Socket operation on non-socket."},
    Text{10039, " Destination address required."},
    Text{10040, " Message too long."},
    Text{10041, " Protocol wrong type for socket."},
    Text{10042, " Bad protocol option."},
    Text{10043, " Protocol not supported."},
    Text{10044, " Socket type not supported."},
    Text{10045, " Operation not supported on socket."},
    Text{10046, " Protocol family not supported."},
    Text{10047, " Address family not supported by protocol family."},
    Text{10048, " Address already in use."},
    Text{10049, " Can't assign requested address."},
    Text{10050, " Network is down."},
    Text{10051, " Network is unreachable."},
    Text{10052, " Net dropped connection or reset."},
    Text{10053, " Software caused connection abort."},
    Text{10055, " No buffer space available."},
    Text{10056, " Socket is already connected."},
    Text{10057, " Socket is not connected."},
    Text{10058, " Can't send after socket shutdown."},
    Text{10059, " Too many references, can't splice."},
    Text{10060, " Connection timed out."},
    Text{10061, " Connection refused."},
    Text{10062, " Too many levels of symbolic links."},
    Text{10063, " File name too long."},
    Text{10064, " Host is down."},
    Text{10065, " No route to host."},
    Text{10066, " Directory not empty."},
    Text{10067, " Too many processes."},
    Text{10068, " Too many users."},
    Text{10069, " Disc Quota Exceeded."},
    Text{10070, " Stale NFS file handle."},
    Text{10071, " Too many levels of remote in path."},
    Text{10072, " Network subsystem is unavailable."},
    Text{10073, " WINSOCK DLL Version out of range."},
    Text{10074, " Winsock not loaded yet."},
    Text{11001, " Host not found."},
    Text{11002, " Non-authoritative Host not found."},
    Text{11003, " Non-recoverable errors: FORMERR, REFUSED, NOTIMP."},
    Text{11004, " Valid name, no data record {check DNS setup)."},
};

} // namespace

// Qt errors not listed fall to 0: RemoteHostClosedError, a peer's orderly close, is one of them
// and so is not reported.
int SocketErrorCode(QAbstractSocket::SocketError error)
{
    using E = QAbstractSocket::SocketError;
    switch (error) {
    case E::ConnectionRefusedError:
        return 10061;
    case E::HostNotFoundError:
        return 11001;
    case E::SocketAccessError:
        return 10013;
    case E::SocketResourceError:
        return 10055;
    case E::SocketTimeoutError:
        return 10060;
    case E::DatagramTooLargeError:
        return 10040;
    case E::NetworkError:
        return 10050;
    case E::AddressInUseError:
        return 10048;
    case E::SocketAddressNotAvailableError:
        return 10049;
    case E::UnsupportedSocketOperationError:
        return 10045;
    case E::UnfinishedSocketOperationError:
        return 10036;
    // A temporary error maps to 10035, whose text is " Operation would block.", and an unfinished
    // operation to 10036, " Operation now in progress."
    case E::TemporaryError:
        return 10035;
    case E::OperationError:
        return 10022;
    default:
        return 0;
    }
}

QByteArray SocketErrorText(int code)
{
    // A linear search over 49 entries: 10061 gives " Connection refused.", while 10054 is absent
    // and gives an empty array.
    const auto it = std::find_if(kTexts.begin(), kTexts.end(),
                                 [code](const Text& t) { return t.first == code; });
    return it == kTexts.end() ? QByteArray() : QByteArray(it->second);
}

} // namespace farbidder::messaging
