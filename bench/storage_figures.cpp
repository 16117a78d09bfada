/*
 * Times one whole save, so formatting, writing and the commit all fall inside the measured span.
 */
#include "storage_figures.h"

#include <QSaveFile>

namespace kivora::bench {

double TimePlainSave(const std::vector<ParsedDraw>& draws, const QString& path)
{
    const auto start = Clock::now();
    // Six numbers take 6 * 3 + 1 = 19 bytes with the line end; the size must match, as nothing is
    // initialized.
    QByteArray bytes(qsizetype(draws.size() * (kBodyLength + 2)), Qt::Uninitialized);
    char* out = bytes.data();
    for (const ParsedDraw& draw : draws) {
        for (std::size_t i = 0; i < draw.size(); ++i) {
            *out++ = char('0' + draw[i] / 10);
            *out++ = char('0' + draw[i] % 10);
            *out++ = i + 1 < draw.size() ? ' ' : '\r';
        }
        *out++ = '\n';
    }
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    return written ? MsSince(start) : NAN;
}

} // namespace kivora::bench
