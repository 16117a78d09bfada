/*
 * Makes repeatable pseudo-random draw histories for the window tests, and turns a dialog that no
 * test answered into a reported failure carrying the dialog's kind, title and text.
 */
#include "form_fixture.h"

#include "core/history.h"
#include "core/runtime.h"
#include "ui/toolkit/dialogs.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <random>

namespace kivora::testing {

QByteArray HistoryBytes(int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::array<int, 43> numbers;
    std::iota(numbers.begin(), numbers.end(), 1);
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        // The array is shuffled on from the previous draw's order; taking its first six places
        // gives six different numbers.
        std::shuffle(numbers.begin(), numbers.end(), random);
        std::array<std::string, 6> draw;
        for (int j = 0; j < 6; ++j)
            draw[std::size_t(j)] = FormatTwoDigits(numbers[std::size_t(j)]);
        // 17 characters and CR LF make 19 bytes a line, so 100 draws come to 1900 bytes.
        bytes += QByteArray::fromStdString(MakeRecordBody(draw)) + "\r\n";
    }
    return bytes;
}

void FailUnansweredDialogs()
{
    toolkit::WhenUnanswered([](const QString& kind, const QString& title, const QString& text) {
        const QByteArray message = QStringLiteral("a %1 that no test answered came up: \"%2\" %3")
                                       .arg(kind, title, QString(text).remove(QLatin1Char('\r')))
                                       .toUtf8();
        if (!QTest::currentTestFunction())
            qFatal("%s", message.constData());
        QTest::qFail(message.constData(), __FILE__, __LINE__);
    });
}

} // namespace kivora::testing
