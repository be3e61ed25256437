/*
 * Moves memory images between memory and disk: the temporary image file that mirrors the data sets
 * shown, and the collection files the user opens and saves. Opening a collection reads it, parses
 * it into the state's store, and writes the same bytes to the temporary file only when the store
 * was replaced. Saving copies the temporary file instead of rebuilding an image from the store,
 * and goes ahead only while TempImageCurrent is set and the file's SHA-256 still equals
 * TempImageDigest from WriteTempImage. The Command functions wrap these in the user's dialogs;
 * errors travel as message texts, with an empty text meaning success.
 */
#include "logger/image_files.h"

#include "files/save_graph.h"
#include "link/memory_image_layout.h"
#include "platform/regular_file.h"
#include "platform/replacing_file.h"
#include "platform/user_dialogs.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace kor57 {

namespace {

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QByteArray digestOf(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// Writes the bytes through a temporary file beside the target; empty text or the reason.
QString writeWhole(const QString& path, const QByteArray& bytes) {
    return WriteWholeFile(path, bytes);
}

// Reads a whole file of at most maxSize bytes; false with the reason.
bool readWhole(const QString& path, qint64 maxSize, QByteArray& bytes, QString& reason,
               SymbolicLinks links = SymbolicLinks::Follow) {
    QFile file;
    if (!OpenRegularFileForReading(file, path, &reason, links)) {
        return false;
    }
    // Checking the size before reading keeps an oversized file out of memory.
    if (file.size() > maxSize) {
        reason = QStringLiteral("it is larger than any memory image");
        return false;
    }
    // One byte more than the limit is enough to tell that the file grew past it after the size
    // check.
    bytes = file.read(maxSize + 1);
    if (file.error() != QFileDevice::NoError) {
        reason = file.errorString();
        return false;
    }
    if (bytes.size() > maxSize) { // grew while it was read
        reason = QStringLiteral("it is larger than any memory image");
        return false;
    }
    return true;
}

} // namespace

QString TempImageFile(const ProgramPaths& paths) {
    return paths.tempFile(QStringLiteral("DataSetsTemp.tmp"));
}

QByteArray ImageFileBytes(const MemoryImage& image) {
    // The file size follows from LastAddress, not from the bytes held: a shorter image is padded
    // with zero bytes and a longer one is cut.
    const qint64 size = image::imageFileSize(image.LastAddress);
    QByteArray bytes(size, '\0');
    const qint64 copied = std::min<qint64>(size, image.bytes.size());
    if (copied > 0) {
        std::memcpy(bytes.data(), image.bytes.constData(), static_cast<std::size_t>(copied));
    }
    return bytes;
}

QString WriteTempImage(const ProgramPaths& paths, const MemoryImage& image,
                       DataLoggerState& state) {
    // Cleared first, so that every early return leaves the state saying the temporary file does
    // not hold the sets shown.
    state.TempImageCurrent = false;
    state.TempImageDigest.clear();
    const QString folder = paths.tempFolder();
    if (!QDir().mkpath(folder)) {
        return QStringLiteral("The folder %1 could not be created, so the data sets cannot be "
                              "saved to a collection file.")
            .arg(native(QDir(folder).absolutePath()));
    }
    const QString path = TempImageFile(paths);
    const QByteArray bytes = ImageFileBytes(image);
    // The file is replaced by renaming a new one over it, which would write through a link
    // planted in its place: only the link goes.
    if (QFileInfo(path).isSymLink()) {
        QFile::remove(path);
    }
    if (const QString reason = writeWhole(path, bytes); !reason.isEmpty()) {
        return QStringLiteral("The temporary image file %1 could not be written (%2), so the "
                              "data sets cannot be saved to a collection file.")
            .arg(native(path), reason);
    }
    // Set only after a complete write, with the digest of exactly the bytes written.
    state.TempImageCurrent = true;
    state.TempImageDigest = digestOf(bytes);
    return {};
}

bool ReadCollectionFile(const QString& path, MemoryImage& image, QString* error) {
    QByteArray bytes;
    QString reason;
    // Opening and saving each pass their own size limit to readWhole.
    if (!readWhole(path, image::MaxReadableImageFileSize, bytes, reason)) {
        if (error) {
            *error = QStringLiteral("The file %1 could not be read: %2.").arg(native(path), reason);
        }
        return false;
    }
    // An empty file is turned away before it reaches the parse.
    if (bytes.isEmpty()) {
        if (error) {
            *error =
                QStringLiteral("The file %1 holds no data set: it is empty.").arg(native(path));
        }
        return false;
    }
    // LastAddress is derived from the bytes before they are moved into the image.
    image.LastAddress = LastAddressIn(bytes);
    image.bytes = std::move(bytes);
    return true;
}

QString WriteCollectionFile(const QString& path, const MemoryImage& image) {
    if (const QString reason = writeWhole(path, ImageFileBytes(image)); !reason.isEmpty()) {
        return QStringLiteral("The file %1 could not be written: %2.").arg(native(path), reason);
    }
    return {};
}

QString CollectionParseMessage(const QString& path, int parseResult) {
    switch (parseResult) {
    case ParseResult::NoDataSets:
        return QStringLiteral("The file %1 holds no data set.").arg(native(path));
    case ParseResult::TooManyDataSets:
        return QStringLiteral("The file %1 holds more than %2 data sets, which no meter records: "
                              "it is not a data set collection file.")
            .arg(native(path))
            .arg(image::MaxDataSets);
    // Other results yield no message; the caller shows nothing for them.
    default:
        return {};
    }
}

CollectionOpenResult OpenCollectionFile(const QString& path, const ProgramPaths& paths,
                                        Clock& clock, DataLoggerState& state) {
    CollectionOpenResult result;
    MemoryImage image;
    if (!ReadCollectionFile(path, image, &result.error)) {
        return result;
    }
    // The parse writes into state.DataSets itself; StoreReplacedBy tells whether it did.
    result.parseResult = ParseMemoryImage(image, clock, state.DataSets);
    result.storeReplaced = StoreReplacedBy(result.parseResult);
    // When the store was not replaced, the temporary file and its flags keep describing the sets
    // still shown.
    if (!result.storeReplaced) {
        result.error = CollectionParseMessage(path, result.parseResult);
        return result;
    }
    // A failed temporary write does not undo the open: the store stays replaced and only saving is
    // refused later.
    result.tempImageError = WriteTempImage(paths, image, state);
    return result;
}

QString SaveCollectionFile(const QString& path, const ProgramPaths& paths,
                           const DataLoggerState& state) {
    const QString tempPath = TempImageFile(paths);
    const QString stale = QStringLiteral(
        "The data sets were not saved: the temporary image file %1 does not hold the data sets "
        "shown. Load them again from the meter or from their file, then save.");
    // Without a current temporary file, an empty store gets its own message and anything else the
    // stale one.
    if (!state.TempImageCurrent) {
        if (state.DataSets.empty()) {
            return QStringLiteral("There are no data sets to save.");
        }
        return stale.arg(native(tempPath));
    }
    QByteArray bytes;
    QString reason;
    // Here a symbolic link in the temporary file's place is refused instead of followed.
    if (!readWhole(tempPath, image::MaxImageFileSize, bytes, reason, SymbolicLinks::Refuse)) {
        return QStringLiteral("The data sets were not saved: the temporary image file %1 could "
                              "not be read: %2.")
            .arg(native(tempPath), reason);
    }
    // A digest that differs means the file was rewritten since this program wrote it, so its bytes
    // may not match the list.
    if (digestOf(bytes) != state.TempImageDigest) {
        return stale.arg(native(tempPath));
    }
    if (const QString why = writeWhole(path, bytes); !why.isEmpty()) {
        return QStringLiteral("The file %1 could not be written: %2.").arg(native(path), why);
    }
    return {};
}

QString CollectionOpenFilter() {
    return QStringLiteral("Data Sets Collection (*.REC) (*.REC *.rec)");
}

QString CollectionSaveFilter() {
    return QStringLiteral("Data Set Collection file(*.rec,only for KOR57) (*.REC *.rec)");
}

QString WithCollectionExtension(const QString& path) {
    const QFileInfo info(path);
    // "data" becomes "data.REC"; "data.txt", "data." and an empty path stay as they are.
    if (path.isEmpty() || !info.suffix().isEmpty() || info.fileName().endsWith(u'.')) {
        return path;
    }
    return path + QStringLiteral(".REC");
}

bool OpenCollectionFileCommand(UserDialogs& dialogs, const ProgramPaths& paths, Clock& clock,
                               DataLoggerState& state) {
    const QString path =
        dialogs.openFileName(QStringLiteral("Open"), paths.programFolder, CollectionOpenFilter());
    // A cancelled dialog returns an empty name, and nothing changes.
    if (path.isEmpty()) {
        return false;
    }
    const CollectionOpenResult result = OpenCollectionFile(path, paths, clock, state);
    // At most one of the two messages is set: an open error returns before the temporary file is
    // written.
    if (!result.error.isEmpty()) {
        dialogs.message(result.error);
    }
    if (!result.tempImageError.isEmpty()) {
        dialogs.message(result.tempImageError);
    }
    // True even when the temporary write failed, so the caller refreshes the list for the new
    // store.
    return result.storeReplaced;
}

bool SaveCollectionFileCommand(UserDialogs& dialogs, const ProgramPaths& paths,
                               const DataLoggerState& state) {
    const QString chosen = dialogs.saveFileName(QStringLiteral("Save As"), paths.programFolder,
                                                CollectionSaveFilter());
    if (chosen.isEmpty()) {
        return false;
    }
    // The dialog asked before replacing the name it returned; a name that gets its extension
    // here may name another file, which is not replaced unasked.
    const QString path = WithCollectionExtension(chosen);
    if (path != chosen && QFileInfo::exists(path) &&
        dialogs.ask(ReplaceExistingFileQuestion(path), DialogButtons::YesNo) != DialogAnswer::Yes) {
        // Declining leaves every file untouched.
        return false;
    }
    if (const QString error = SaveCollectionFile(path, paths, state); !error.isEmpty()) {
        dialogs.message(error);
        return false;
    }
    // The status line reports the saved file only after the write succeeded.
    dialogs.showStatus(SavedFileStatus(path));
    return true;
}

} // namespace kor57
