/*
 * Turns the hall's per-buyer fault settings into readable lines for the admin's fault list, and
 * clears them all at once. Each setting is walked through its raw hash, so a buyer's own entry and
 * the "ALL" entry each give a line of their own.
 */
#include "hall/hallfaults.h"

#include <algorithm>

namespace farbidder::hall {

using namespace Qt::StringLiterals;

namespace {

template <typename T, typename Text>
void DescribeEach(const TPerBuyer<T>& setting, Text text, QStringList& lines)
{
    for (auto it = setting.All().cbegin(); it != setting.All().cend(); ++it) {
        // Entries equal to the default value (false, 0, or a zero delay with zero jitter) set
        // nothing, so they give no line.
        if (it.value() != T{})
            lines.append(text(QString::fromLatin1(it.key()), it.value()));
    }
}

} // namespace

void THallFaults::Clear()
{
    CheckAliveUnanswered.Clear();
    JoinUnanswered.Clear();
    LoginDelay.Clear();
    LineDelay.Clear();
}

QStringList THallFaults::Describe() const
{
    QStringList lines;
    DescribeEach(
        CheckAliveUnanswered,
        [](const QString& buyer, bool) { return u"check-alives of %1 unanswered"_s.arg(buyer); },
        lines);
    DescribeEach(
        JoinUnanswered,
        [](const QString& buyer, bool) { return u"joins of %1 unanswered"_s.arg(buyer); }, lines);
    DescribeEach(
        LoginDelay,
        [](const QString& buyer, int ms) {
            return ms == NeverAnswered ? u"log-ins of %1 never answered"_s.arg(buyer)
                                       : u"log-ins of %1 answered %2 ms late"_s.arg(buyer).arg(ms);
        },
        lines);
    DescribeEach(
        LineDelay,
        [](const QString& buyer, const TLineDelay& delay) {
            return u"lines of %1 %2 ms late, jitter %3 ms"_s.arg(buyer).arg(delay.Ms).arg(
                delay.JitterMs);
        },
        lines);
    // QHash order is unspecified; sorting gives the same list from call to call.
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace farbidder::hall
