#pragma once

#include "hall/deferredcalls.h"
#include "hall/eventlog.h"
#include "hall/hallfaults.h"
#include "protocol/clockcomponent.h"
#include "support/trafficencryption.h"

namespace farbidder::messaging {
class TcpServerTransport;
}

namespace farbidder::hall {

// One application of the hall that off-site buyers reach over TCP: a clock-protocol component
// under the hall's network id, listening on its "UnicastGeneral" connection, with every frame
// AES-encrypted as the buyers' clients expect. A buyer is known by the id he joined with; the
// server registers him as an "InternetBuyer" so that the typed sends reach him.
class TBuyerServer {
public:
    TBuyerServer(const char* name, const QByteArray& networkId,
                 protocol::TClockApplicationType type, TEventLog& log);
    ~TBuyerServer();
    TBuyerServer(const TBuyerServer&) = delete;
    TBuyerServer& operator=(const TBuyerServer&) = delete;

    bool Listen(const QString& address, int port, QString& error);
    void Close();

    protocol::TVILOSqErLo& Component() { return component_; }
    // Buyers whose line is up now, in the order they joined.
    QByteArrayList Joined();
    bool IsJoined(QByteArrayView buyer) const;
    // Cuts the buyer's lines.
    void Drop(QByteArrayView buyer);
    void DropAll();
    // The hall's own type also sends this group to buyers, over its TCP server.
    void RouteToBuyers(const QByteArray& group);
    // The id a message's sender joined with: a buyer's second line has a name of its own, so
    // that answers to it never reach his first line.
    QByteArray IdOf(const QByteArray& sender) const;
    // A second line becomes the buyer's own (his first is no longer in use, and is cut): it is
    // known by his id again. Returns the id.
    QByteArray TakeOver(const QByteArray& secondLine);

    // Every frame written to a buyer's lines leaves as late as this says (the frame's place
    // on the line is kept by a bare line end, which readers skip).
    void DelayLines(support::TimerFactory timers, support::SteadyClock clock,
                    std::function<TLineDelay(QByteArrayView buyer)> delayOf);

    std::function<void(const QByteArray& buyer)> OnJoined;
    // Which line stays when a buyer's id joins on a second line: the first (true: his session
    // is in progress there; the second is kept too, under a name of its own) or the newest (a
    // client coming back while its old line lingers; the old line is cut).
    std::function<bool(const QByteArray& buyer)> KeepsFirstLine;
    // A received frame (decrypted) that the server drops unread.
    std::function<bool(QByteArrayView frame)> Ignores;

private:
    struct Line {
        QByteArray Address;
        int Port = 0;
        bool operator==(const Line&) const = default;
        QByteArray Key() const { return Address + ':' + QByteArray::number(Port); }
    };
    struct SecondLine {
        Line Where;
        QByteArray Name;
    };

    messaging::TQMXConnectionInfo* Server() const;
    messaging::TcpServerTransport* Transport() const;
    bool IsOpen(const Line& line) const;
    void Joins(const QByteArray& buyer);
    void Register(const QByteArray& buyer, const QByteArray& address);
    void NameSecondLine(const QByteArray& buyer, const Line& line);
    void CutOtherLines(const QByteArray& buyer, const Line& kept);
    void ForgetGoneLines();
    void Hold(const QByteArray& addressee, QByteArray& frame, const TLineDelay& delay);

    const char* name_;
    TEventLog& log_;
    support::TQmxEncryption cipher_;
    QByteArrayList joined_;
    QHash<QByteArray, Line> homes_;                // by upper-cased id: where his messages go
    QHash<QByteArray, SecondLine> secondLines_;    // by line
    QHash<QByteArray, QByteArray> idOfSecondLine_; // by upper-cased name: the id it joined with
    int secondLineCount_ = 0;
    std::function<TLineDelay(QByteArrayView buyer)> delayOf_;
    std::unique_ptr<TDeferredCalls> delayed_;
    QHash<int, TDeferredCalls::Time> lineDue_; // when a held line's last frame leaves
    protocol::TVILOSqErLo component_;
};

} // namespace farbidder::hall
