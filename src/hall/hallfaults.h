#pragma once

#include <QByteArray>
#include <QHash>
#include <QStringList>

namespace farbidder::hall {

// One setting per buyer, or one for every buyer ("ALL"): a buyer's own setting wins over the
// one for all, and setting it for all forgets the buyers' own.
template <typename T> class TPerBuyer {
public:
    void Set(const QByteArray& buyer, const T& value)
    {
        const QByteArray key = buyer.toUpper();
        if (key == "ALL")
            values_.clear();
        values_.insert(key, value);
    }
    T Of(QByteArrayView buyer) const
    {
        if (values_.isEmpty())
            return T{};
        const auto own = values_.constFind(buyer.toByteArray().toUpper());
        return own != values_.cend() ? *own : values_.value(QByteArrayLiteral("ALL"));
    }
    void Clear() { values_.clear(); }
    const QHash<QByteArray, T>& All() const { return values_; }

private:
    QHash<QByteArray, T> values_;
};

// How late the hall writes to a buyer's lines: every frame leaves this long after it was sent,
// give or take the jitter, in the order sent.
struct TLineDelay {
    int Ms = 0;
    int JitterMs = 0;
    bool operator==(const TLineDelay&) const = default;
};

// What the hall does wrong on purpose for which buyer, as the admin asked: so that a test can
// watch the client on a bad line. The gateways' own faults are kept by the gateways.
struct THallFaults {
    // Log-in answers: 0 at once, a delay in milliseconds, or never.
    static constexpr int NeverAnswered = -1;

    TPerBuyer<bool> CheckAliveUnanswered;
    TPerBuyer<bool> JoinUnanswered;
    TPerBuyer<int> LoginDelay;
    TPerBuyer<TLineDelay> LineDelay;

    void Clear();
    // One line per fault set, for the admin's "fault list".
    QStringList Describe() const;
};

} // namespace farbidder::hall
