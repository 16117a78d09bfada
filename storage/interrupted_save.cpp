/*
 * Recovers from a save that was cut short: finds the temporary files beside the real one, weighs
 * one against it and can put it in its place. The intended order is FindLeftovers, WeighLeftover,
 * UseLeftover, ForgetKeptCopy; what passes between them is the folder itself and the KeptCopy that
 * UseLeftover returns and ForgetKeptCopy checks. Histories are compared by the first lines they
 * share, settings by their bytes.
 */
#include "storage/interrupted_save.h"

#include "storage/file_io.h"
#include "storage/file_system.h"
#include "storage/history_file.h"
#include "storage/settings_file.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace kivora::storage {

namespace {

// The view borrows the bytes, and so do the HistoryViews made from it: the QByteArray must outlive
// both.
std::string_view View(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QDateTime SavedAt(const QString& path)
{
    return QFileInfo(path).lastModified();
}

} // namespace

std::vector<Leftover> FindLeftovers(const QString& folder, const QString& name)
{
    // A plain prefix check: a name filter is a wildcard compiled into a
    // regular expression at every start, for a folder of a few files.
    const QString prefix = name + QStringLiteral(".kivora-sav");
    QFileInfoList entries;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks); it.hasNext();) {
        it.next();
        if (it.fileName().startsWith(prefix))
            entries.push_back(it.fileInfo());
    }
    // Newest first, then by name, as QDir::Time sorts.
    std::sort(entries.begin(), entries.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime aSaved = a.lastModified(), bSaved = b.lastModified();
        return aSaved != bSaved ? aSaved > bSaved : a.fileName() < b.fileName();
    });
    std::vector<Leftover> leftovers;
    for (const QFileInfo& entry : entries) {
        // The prefix was only a first sieve; TemporaryKindOf decides whether the name counts, and
        // Saved marks the leftover complete.
        const TemporaryKind kind = TemporaryKindOf(entry.fileName(), name);
        const QString path = QDir::toNativeSeparators(entry.filePath());
        if (kind != TemporaryKind::None && IsOrdinaryFile(path))
            leftovers.push_back({path, kind == TemporaryKind::Saved});
    }
    return leftovers;
}

Result<LeftoverFacts> WeighLeftover(const QString& folder, const QString& name, const QString& leftoverPath)
{
    const Result<QByteArray> leftover = ReadWholeFile(leftoverPath);
    if (leftover.outcome != Outcome::Done)
        return {Outcome::Failed, {}, leftover.reason};
    const QString path = PathIn(folder, name);
    const Result<QByteArray> file = ReadWholeFile(path);
    // An absent file gets past this check and is weighed as an empty one, so a leftover can still
    // be taken when nothing stands at the name.
    if (!file.Ok())
        return {Outcome::Failed, {}, file.reason};

    LeftoverFacts facts;
    facts.leftoverSaved = SavedAt(leftoverPath);
    const bool hasFile = file.outcome == Outcome::Done;
    if (hasFile)
        facts.fileSaved = SavedAt(path);
    // Equal times do not count as later, so a tie with an existing file never makes a leftover
    // Newer.
    const bool savedLater = !hasFile || facts.leftoverSaved > facts.fileSaved;
    if (name == kSettingsFileName) {
        const bool same = hasFile && file.value == leftover.value;
        // The tool ends its line with CR LF; one cut inside the last field
        // would still parse, to another colour.
        const bool usable = leftover.value.endsWith("\r\n")
            && ParseSettings(View(leftover.value)).outcome == Outcome::Done;
        facts.standing = savedLater && !same && usable ? Standing::Newer : Standing::Superseded;
        facts.losesNothing = true; // one line of settings, the old one kept
        return {Outcome::Done, facts, {}};
    }
    const HistoryViews mine = SplitHistory(View(leftover.value));
    const HistoryViews theirs = SplitHistory(View(file.value));
    // A file of 3 lines and a leftover of 5 that begins with them share 3, so taking it loses
    // nothing. A leftover with just the first 2 of those lines shares 2, its own whole length, and
    // is Superseded.
    const std::size_t shared = SharedFirstLines(mine, theirs);
    facts.leftoverLines = qint64(mine.draws.size());
    facts.fileLines = qint64(theirs.draws.size());
    facts.losesNothing = shared == theirs.draws.size();
    // Without the hasFile test, an empty leftover with no file beside it would match 0 == 0 and be
    // Superseded; as it is, it counts as Newer.
    if (hasFile && shared == mine.draws.size())
        facts.standing = Standing::Superseded;
    else
        facts.standing = savedLater ? Standing::Newer : Standing::Older;
    return {Outcome::Done, facts, {}};
}

QString KeptCopyPath(const QString& folder, const QString& name)
{
    const QString first = PathIn(folder, name + QStringLiteral(".before-recovery"));
    QString path = first;
    for (int n = 2; EntryAt(path) != EntryKind::None; ++n)
        path = first + QLatin1Char('-') + QString::number(n);
    return path;
}

Result<KeptCopy> UseLeftover(const QString& folder, const QString& name, const QString& leftoverPath)
{
    const QString path = PathIn(folder, name);
    KeptCopy kept{name, {}, {}};
    const Result<QByteArray> file = ReadWholeFile(path);
    if (!file.Ok())
        return {Outcome::Failed, {}, file.reason};
    if (file.outcome == Outcome::Done) {
        kept.path = KeptCopyPath(folder, name);
        kept.bytes = file.value;
        // The copy must be written before the rename, which replaces the file's old content. A
        // failure here returns before the file or the leftover has been moved.
        const Result<> copied = WriteNewFile(kept.path, kept.bytes);
        if (!copied.Ok())
            return {Outcome::Failed, {}, copied.reason};
    }
    const Result<> used = sys::Rename(leftoverPath, path, /*replace=*/true);
    if (!used.Ok()) {
        // The file still stands at its own name, so the copy is a mere duplicate; left behind, it
        // would push the next attempt to another name.
        if (!kept.path.isEmpty())
            QFile::remove(kept.path);
        return {Outcome::Failed, {}, used.reason};
    }
    sys::SyncFolder(folder);
    return {Outcome::Done, kept, {}};
}

bool ForgetKeptCopy(const QString& folder, const KeptCopy& kept)
{
    if (kept.path.isEmpty())
        return false;
    const Result<QByteArray> copy = ReadWholeFile(kept.path);
    if (copy.outcome != Outcome::Done || copy.value != kept.bytes)
        return false; // changed or replaced since: no longer the tool's to remove
    if (kept.name == kHistoryFileName) {
        const Result<QByteArray> file = ReadWholeFile(PathIn(folder, kept.name));
        if (file.outcome != Outcome::Done)
            return false;
        const HistoryViews earlier = SplitHistory(View(copy.value));
        if (SharedFirstLines(earlier, SplitHistory(View(file.value))) != earlier.draws.size())
            return false;
    }
    return QFile::remove(kept.path);
}

} // namespace kivora::storage
