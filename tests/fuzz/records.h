#pragma once

#include <QByteArrayView>
#include <cstdint>

namespace farbidder::test {

// The inputs of the targets that play a conversation: records separated by '\n', each an
// operation byte and its text. Empty records are skipped.
template <typename Run> void ForEachRecord(QByteArrayView input, Run&& run)
{
    while (!input.isEmpty()) {
        const qsizetype end = input.indexOf('\n');
        const QByteArrayView record = end < 0 ? input : input.first(end);
        input = end < 0 ? QByteArrayView() : input.sliced(end + 1);
        if (!record.isEmpty())
            run(static_cast<std::uint8_t>(record[0]), record.sliced(1));
    }
}

// What follows the first `count` fields of "a;b;c;rest" (the rest may hold ';' itself); empty
// when there are fewer fields.
inline QByteArrayView AfterFields(QByteArrayView text, int count)
{
    for (; count > 0; --count) {
        const qsizetype at = text.indexOf(';');
        if (at < 0)
            return {};
        text = text.sliced(at + 1);
    }
    return text;
}

} // namespace farbidder::test
