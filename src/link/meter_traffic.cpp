/*
 * Records each call made on a MeterDevice as one text line, and plays such a log back as a
 * MeterDevice. RecordingMeterDevice wraps a real device and passes every call through. After each
 * call it appends the time since its creation, the entry name, the inputs, the status and any
 * returned bytes in hex. ParseTrafficLog turns a log back into TrafficRecords; TrafficLine and
 * parseLine share the EntryRows table, so the fields are written and read in the same order.
 * ReplayMeterDevice gives the records out one per call, in order, and answers with the recorded
 * status and bytes. It stops for good at the first call that does not match, or when the records
 * run out.
 */
#include "link/meter_traffic.h"

#include "platform/regular_file.h"
#include "platform/replacing_file.h"

#include <QDir>
#include <QList>
#include <algorithm>
#include <cstring>

namespace kor57 {

namespace {

// Must be the first line of every log; ParseTrafficLog refuses a file whose first line is anything
// else.
constexpr char Heading[] = "# KOR57 meter traffic 1";

QByteArray hexOrDash(const QByteArray& bytes) {
    // Empty bytes are written as "-" so a line never has an empty field; readHex turns "-" back
    // into an empty array.
    return bytes.isEmpty() ? QByteArray("-") : bytes.toHex();
}

QByteArray number(qint64 value) {
    return QByteArray::number(value);
}

// Strict readers of one field: the whole field must be the number or the hex, in range.
std::optional<qint64> readInteger(const QByteArray& field, qint64 low, qint64 high) {
    // The 20-character cap keeps absurdly long fields out before conversion. toLongLong with base
    // 10 then refuses anything that is not a whole decimal number, and the range check refuses
    // values outside [low, high].
    if (field.isEmpty() || field.size() > 20) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 value = field.toLongLong(&ok, 10);
    if (!ok || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

std::optional<QByteArray> readHex(const QByteArray& field, int maxBytes) {
    // Only "-" stands for no bytes. Otherwise an even number of hex digits is needed, at most
    // maxBytes bytes, and each digit is checked here because fromHex reports no error.
    if (field == "-") {
        return QByteArray();
    }
    if (field.isEmpty() || field.size() % 2 != 0 || field.size() > 2 * maxBytes) {
        return std::nullopt;
    }
    for (const char c : field) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return std::nullopt;
        }
    }
    return QByteArray::fromHex(field);
}

std::optional<int> readId(const QByteArray& field) {
    // Exactly four hex digits, such as "04d9", read as 0x04D9 = 1241; "-" and shorter or longer
    // ids are refused.
    if (field.size() != 4) {
        return std::nullopt;
    }
    const std::optional<QByteArray> bytes = readHex(field, 2);
    if (!bytes || bytes->size() != 2) {
        return std::nullopt;
    }
    return (quint8((*bytes)[0]) << 8) | quint8((*bytes)[1]);
}

using Fields = QList<QByteArray>;

// The inputs of each entry, fields 2 onwards of its line, into the record: false when one is
// not what the entry takes.
bool readNoInputs(const Fields&, TrafficRecord&) {
    return true;
}

// On a bad field the record still gets 0 there, but false makes parseLine refuse the line, so
// those zeros never leave the parser.
bool readSerialInputs(const Fields& fields, TrafficRecord& record) {
    const auto index = readInteger(fields[2], -1'000'000, 1'000'000);
    const auto size = readInteger(fields[3], 0, MaxTrafficBufferBytes);
    record.arg1 = int(index.value_or(0));
    record.arg2 = int(size.value_or(0));
    return index && size;
}

bool readOpenInputs(const Fields& fields, TrafficRecord& record) {
    const auto vendor = readId(fields[2]);
    const auto product = readId(fields[3]);
    record.arg1 = vendor.value_or(0);
    record.arg2 = product.value_or(0);
    return vendor && product;
}

bool readReadInputs(const Fields& fields, TrafficRecord& record) {
    const auto size = readInteger(fields[2], 0, MaxTrafficBufferBytes);
    record.arg1 = int(size.value_or(0));
    return size.has_value();
}

bool readTimeoutInputs(const Fields& fields, TrafficRecord& record) {
    // Held to ±10^9 so the narrowing to int that follows cannot overflow.
    const auto readMs = readInteger(fields[2], -1'000'000'000, 1'000'000'000);
    const auto writeMs = readInteger(fields[3], -1'000'000'000, 1'000'000'000);
    record.arg1 = int(readMs.value_or(0));
    record.arg2 = int(writeMs.value_or(0));
    return readMs && writeMs;
}

template <int Length> bool readBytesInput(const Fields& fields, TrafficRecord& record) {
    const auto bytes = readHex(fields[2], Length);
    if (!bytes || bytes->size() != Length) {
        return false;
    }
    record.input = *bytes;
    return true;
}

// What follows an entry's status.
enum class Output {
    None,
    Buffer, // a read: the whole buffer, as many bytes as its size
    Text,   // a serial number: the text before the NUL, shorter than the buffer's size
};

// One entry of the log: its name, the fields before its status and how they are read (with the
// words for them when they are wrong), and what follows the status.
struct EntryRow {
    // inputs counts the fields between the name and the status; inputWords names them in the error
    // when readInputs refuses them.
    TrafficEntry entry;
    const char* name;
    int inputs;
    bool (*readInputs)(const Fields& fields, TrafficRecord& record);
    const char* inputWords;
    Output output;
};

// Drives both directions: nameOf takes the name written for an entry, and parseLine finds the row
// by name. The names must therefore stay distinct, and a renamed entry no longer reads older logs.
constexpr EntryRow EntryRows[] = {
    {TrafficEntry::Close, "close", 0, readNoInputs, "", Output::None},
    {TrafficEntry::Flush, "flush", 0, readNoInputs, "", Output::None},
    {TrafficEntry::Serial, "serial", 2, readSerialInputs, "index or size", Output::Text},
    {TrafficEntry::Open, "open", 2, readOpenInputs, "vendor or product id", Output::None},
    {TrafficEntry::Read, "read", 1, readReadInputs, "size", Output::Buffer},
    {TrafficEntry::Timeouts, "timeouts", 2, readTimeoutInputs, "time-out", Output::None},
    {TrafficEntry::Command, "command", 1, readBytesInput<CommandLength>, "bytes", Output::None},
    {TrafficEntry::Data, "data", 1, readBytesInput<BlockLength>, "bytes", Output::None},
};

const char* nameOf(TrafficEntry entry) {
    for (const EntryRow& row : EntryRows) {
        if (row.entry == entry) {
            return row.name;
        }
    }
    // Written only for an entry missing from the table; parseLine refuses "?" as unknown.
    return "?";
}

// One line into a record, or the reason it is not one.
Result<TrafficRecord> parseLine(const QByteArray& line) {
    // Fields are split on single spaces, so a doubled space makes an empty field, and every reader
    // refuses that.
    const Fields fields = line.split(' ');
    if (fields.size() < 3) {
        return Fail(QStringLiteral("too few fields"));
    }
    TrafficRecord record;
    // Milliseconds from 0 to 2^53.
    const std::optional<qint64> ms = readInteger(fields[0], 0, qint64(1) << 53);
    if (!ms) {
        return Fail(QStringLiteral("the time is not a number of milliseconds"));
    }
    record.ms = *ms;
    const EntryRow* row = std::find_if(std::begin(EntryRows), std::end(EntryRows),
                                       [&](const EntryRow& e) { return fields[1] == e.name; });
    if (row == std::end(EntryRows)) {
        return Fail(
            QStringLiteral("unknown entry \"%1\"").arg(QString::fromLatin1(fields[1].left(20))));
    }
    record.entry = row->entry;

    // The fields after the entry: inputs, the status, outputs.
    const int outputs = row->output == Output::None ? 0 : 1;
    // Example: "120 read 32 0 <64 hex digits>" has 2 + 1 + 1 + 1 = 5 fields, and "15 open 04d9
    // e000 0" has 2 + 2 + 1 + 0 = 5.
    if (fields.size() != 2 + row->inputs + 1 + outputs) {
        return Fail(QStringLiteral("%1: wrong number of fields").arg(QLatin1String(row->name)));
    }
    const auto bad = [&](const char* what) {
        return Fail(
            QStringLiteral("%1: bad %2").arg(QLatin1String(row->name), QLatin1String(what)));
    };
    if (!row->readInputs(fields, record)) {
        return bad(row->inputWords);
    }
    // Any value of a 32-bit int is accepted as a status, since a device may return any non-zero
    // code.
    const auto status = readInteger(fields[2 + row->inputs], -2'147'483'647 - 1, 2'147'483'647);
    if (!status) {
        return bad("status");
    }
    record.status = int(*status);
    if (row->output != Output::None) {
        // Example: a read of size 32 needs exactly 32 bytes. A serial number with size 16 allows
        // up to 15 bytes, and one with size 0 only "-".
        const auto bytes = readHex(fields[2 + row->inputs + 1], MaxTrafficBufferBytes);
        // A read leaves the whole buffer; a serial number's text leaves room for its NUL.
        if (!bytes || (row->output == Output::Buffer ? bytes->size() != record.arg1
                                                     : bytes->size() >= std::max(record.arg2, 1))) {
            return bad("bytes");
        }
        record.output = *bytes;
    }
    return record;
}

} // namespace

QByteArray TrafficLine(const TrafficRecord& r) {
    // The fields come out in the order parseLine reads them: time, name, inputs, status, then
    // output bytes for read and serial.
    QByteArray line = number(r.ms) + ' ' + nameOf(r.entry);
    switch (r.entry) {
    case TrafficEntry::Close:
    case TrafficEntry::Flush:
        return line + ' ' + number(r.status);
    case TrafficEntry::Serial:
        return line + ' ' + number(r.arg1) + ' ' + number(r.arg2) + ' ' + number(r.status) + ' ' +
               hexOrDash(r.output);
    case TrafficEntry::Open:
        // Ids are written as four lowercase hex digits, the form readId requires.
        return line + ' ' + QByteArray::number(r.arg1, 16).rightJustified(4, '0') + ' ' +
               QByteArray::number(r.arg2, 16).rightJustified(4, '0') + ' ' + number(r.status);
    case TrafficEntry::Read:
        return line + ' ' + number(r.arg1) + ' ' + number(r.status) + ' ' + hexOrDash(r.output);
    case TrafficEntry::Timeouts:
        return line + ' ' + number(r.arg1) + ' ' + number(r.arg2) + ' ' + number(r.status);
    case TrafficEntry::Command:
    case TrafficEntry::Data:
        return line + ' ' + hexOrDash(r.input) + ' ' + number(r.status);
    }
    // Reached only for an entry value outside the enumerators.
    return line;
}

Result<std::vector<TrafficRecord>> ParseTrafficLog(const QByteArray& text) {
    // The size is checked before any line is split.
    if (text.size() > MaxTrafficLogBytes) {
        return Fail(
            QStringLiteral("the traffic log is larger than %1 MiB").arg(MaxTrafficLogBytes >> 20));
    }
    std::vector<TrafficRecord> records;
    qsizetype at = 0;
    int lineNumber = 0;
    bool headed = false;
    // lineNumber counts every line, comments and blank ones included, so an error names the line
    // as it stands in the file.
    while (at < text.size()) {
        qsizetype end = text.indexOf('\n', at);
        if (end < 0) {
            end = text.size();
        }
        QByteArray line = text.mid(at, end - at);
        // For a last line without '\n', end is text.size() and at passes it, which ends the loop.
        // A trailing '\n' leaves at == size, so no empty extra line is read.
        at = end + 1;
        ++lineNumber;
        // Lines ending in CRLF read the same as LF lines.
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (!headed) {
            // An empty first line also fails here. A log holding only the heading is valid and
            // yields no records.
            if (line != Heading) {
                return Fail(QStringLiteral("line 1: this is not a KOR57 meter traffic log"));
            }
            headed = true;
            continue;
        }
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        Result<TrafficRecord> record = parseLine(line);
        // The first bad line ends the whole parse; no partial list is returned.
        if (!record) {
            return Fail(QStringLiteral("line %1: %2").arg(lineNumber).arg(record.error().message));
        }
        records.push_back(std::move(*record));
    }
    // Only text with no characters at all reaches this point unheaded.
    if (!headed) {
        return Fail(QStringLiteral("the traffic log is empty"));
    }
    return records;
}

// --- recording ---------------------------------------------------------------------------------

RecordingMeterDevice::RecordingMeterDevice(std::unique_ptr<MeterDevice> meter, Clock& clock)
    : meter_(std::move(meter)), clock_(clock), startMs_(clock.tickMs()) {}

std::unique_ptr<RecordingMeterDevice>
RecordingMeterDevice::create(std::unique_ptr<MeterDevice> meter, const QString& logPath,
                             Clock& clock, QString* error) {
    // startMs_ is taken in the constructor, so every logged time counts from here.
    std::unique_ptr<RecordingMeterDevice> device(new RecordingMeterDevice(std::move(meter), clock));
    device->file_.setFileName(logPath);
    QString reason;
    // Truncate starts every recording with an empty file. The heading is written and flushed
    // before the device is returned, so a log that cannot even start is reported now as nullptr
    // plus error.
    if (!device->file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        reason = device->file_.errorString();
    } else if (!WriteFully(device->file_, QByteArray(Heading) + '\n', &reason) ||
               !FlushFully(device->file_, &reason)) {
        device->file_.close();
    }
    if (!reason.isEmpty()) {
        if (error != nullptr) {
            *error = QStringLiteral("The traffic log %1 could not be written: %2")
                         .arg(QDir::toNativeSeparators(logPath), reason);
        }
        return nullptr;
    }
    return device;
}

int RecordingMeterDevice::log(TrafficRecord record) {
    // Held at 0 in case the clock reads below the start.
    record.ms = std::max<qint64>(0, clock_.tickMs() - startMs_);
    // A log that can no longer be written must not change what the meter does; its failure is
    // kept for the end of the run.
    if (logError_.isEmpty()) {
        // Each line is flushed as it is written, so the log holds every call up to a crash. After
        // the first failure logError_ is set, the file is closed and the warning is given once.
        // Later calls skip writing but still return the meter's status.
        const QByteArray line = TrafficLine(record) + '\n';
        QString reason;
        if (!WriteFully(file_, line, &reason) || !FlushFully(file_, &reason)) {
            logError_ = QStringLiteral("The traffic log %1 could not be written: %2")
                            .arg(QDir::toNativeSeparators(file_.fileName()), reason);
            file_.close();
            qWarning("%s", qPrintable(logError_));
        }
    }
    return record.status;
}

int RecordingMeterDevice::close() {
    // Each wrapper calls the real meter first and logs afterwards, so the record holds the real
    // status and bytes.
    return log({0, TrafficEntry::Close, 0, 0, {}, meter_->close(), {}});
}

int RecordingMeterDevice::flushInput() {
    return log({0, TrafficEntry::Flush, 0, 0, {}, meter_->flushInput(), {}});
}

int RecordingMeterDevice::getSerialNumber(int index, std::span<char> buffer) {
    const int status = meter_->getSerialNumber(index, buffer);
    // Without a NUL, length is the whole buffer. The min with size − 1 then records, for size 8
    // and "ABCDEFGH", only "ABCDEFG", which keeps within the parser's rule that the text is
    // shorter than the size.
    const std::size_t length = std::find(buffer.begin(), buffer.end(), '\0') - buffer.begin();
    // The text before the NUL; a buffer without one is recorded whole but for its last byte.
    const QByteArray text(buffer.data(),
                          qsizetype(std::min(length, buffer.empty() ? 0 : buffer.size() - 1)));
    return log({0, TrafficEntry::Serial, index, int(buffer.size()), {}, status, text});
}

int RecordingMeterDevice::open(quint16 vendorId, quint16 productId) {
    return log(
        {0, TrafficEntry::Open, vendorId, productId, {}, meter_->open(vendorId, productId), {}});
}

int RecordingMeterDevice::read(std::span<quint8> buffer) {
    // The whole buffer is recorded whatever the status, so a failed read logs whatever the buffer
    // held, and parseLine expects exactly size bytes.
    const int status = meter_->read(buffer);
    return log(
        {0,
         TrafficEntry::Read,
         int(buffer.size()),
         0,
         {},
         status,
         QByteArray(reinterpret_cast<const char*>(buffer.data()), qsizetype(buffer.size()))});
}

int RecordingMeterDevice::setTimeouts(int readMs, int writeMs) {
    return log(
        {0, TrafficEntry::Timeouts, readMs, writeMs, {}, meter_->setTimeouts(readMs, writeMs), {}});
}

int RecordingMeterDevice::writeCommand(std::span<const quint8> command) {
    const int status = meter_->writeCommand(command);
    return log(
        {0,
         TrafficEntry::Command,
         0,
         0,
         QByteArray(reinterpret_cast<const char*>(command.data()), qsizetype(command.size())),
         status,
         {}});
}

int RecordingMeterDevice::writeData(std::span<const quint8> block) {
    const int status = meter_->writeData(block);
    return log({0,
                TrafficEntry::Data,
                0,
                0,
                QByteArray(reinterpret_cast<const char*>(block.data()), qsizetype(block.size())),
                status,
                {}});
}

// --- replay ------------------------------------------------------------------------------------

ReplayMeterDevice::ReplayMeterDevice(std::vector<TrafficRecord> records)
    : records_(std::move(records)) {}

// Order: open as a regular file, refuse sequential devices, check the size, then read at most
// MaxTrafficLogBytes, in case the file has grown since the check, and parse.
std::unique_ptr<ReplayMeterDevice> ReplayMeterDevice::fromFile(const QString& path,
                                                               QString* error) {
    // A device such as /dev/zero has no size to check and never ends, and a FIFO would block
    // the opening: only regular files are logs, and that is checked before anything waits.
    QFile file;
    QString reason;
    if (!OpenRegularFileForReading(file, path, &reason)) {
        if (error != nullptr) {
            *error = QStringLiteral("The traffic log %1 could not be read: %2")
                         .arg(QDir::toNativeSeparators(path), reason);
        }
        return nullptr;
    }
    if (file.isSequential()) {
        if (error != nullptr) {
            *error = QStringLiteral("The traffic log %1 is not a regular file.")
                         .arg(QDir::toNativeSeparators(path));
        }
        return nullptr;
    }
    // The size is checked before the file is read whole.
    if (file.size() > MaxTrafficLogBytes) {
        if (error != nullptr) {
            *error = QStringLiteral("The traffic log %1 is larger than %2 MiB.")
                         .arg(QDir::toNativeSeparators(path))
                         .arg(MaxTrafficLogBytes >> 20);
        }
        return nullptr;
    }
    Result<std::vector<TrafficRecord>> records = ParseTrafficLog(file.read(MaxTrafficLogBytes));
    if (!records) {
        if (error != nullptr) {
            *error = QStringLiteral("The traffic log %1 is damaged: %2")
                         .arg(QDir::toNativeSeparators(path), records.error().message);
        }
        return nullptr;
    }
    return std::make_unique<ReplayMeterDevice>(std::move(*records));
}

// A call matches on entry, input bytes and arg1, and on arg2 except for reads. Time, status and
// output are never compared, since they come from the record.
const TrafficRecord* ReplayMeterDevice::take(const TrafficRecord& call) {
    // After a divergence every call fails without advancing, so replay does not resume partway.
    if (!divergence_.isEmpty()) {
        return nullptr;
    }
    if (next_ >= records_.size()) {
        return nullptr; // the recording is over: the meter is gone
    }
    const TrafficRecord& expected = records_[next_];
    const bool same = expected.entry == call.entry && expected.input == call.input &&
                      expected.arg1 == call.arg1 &&
                      (call.entry == TrafficEntry::Read || expected.arg2 == call.arg2);
    if (!same) {
        TrafficRecord shown = call;
        shown.status = 0;
        // The call is shown with status 0 and time 0. The message numbers calls from 1, for
        // example "call 3: the program called "0 read 16 0 -" where the log has "…"".
        divergence_ = QStringLiteral("call %1: the program called \"%2\" where the log has \"%3\"")
                          .arg(next_ + 1)
                          .arg(QString::fromLatin1(TrafficLine(shown)),
                               QString::fromLatin1(TrafficLine(expected)));
        qWarning("kor57: the meter traffic replay stops at %s", qPrintable(divergence_));
        return nullptr;
    }
    ++next_;
    return &expected;
}

int ReplayMeterDevice::close() {
    const TrafficRecord* r = take({0, TrafficEntry::Close, 0, 0, {}, 0, {}});
    // -1 stands for a meter that no longer answers, after the records run out or after a
    // divergence.
    return r != nullptr ? r->status : -1;
}

int ReplayMeterDevice::flushInput() {
    const TrafficRecord* r = take({0, TrafficEntry::Flush, 0, 0, {}, 0, {}});
    return r != nullptr ? r->status : -1;
}

int ReplayMeterDevice::getSerialNumber(int index, std::span<char> buffer) {
    const TrafficRecord* r = take({0, TrafficEntry::Serial, index, int(buffer.size()), {}, 0, {}});
    if (r == nullptr) {
        return -1;
    }
    // An empty buffer gets nothing written, not even a NUL, but the recorded status is still
    // returned.
    if (!buffer.empty()) {
        // The parser keeps the text shorter than the size, so its NUL fits.
        const std::size_t n =
            std::min<std::size_t>(std::size_t(r->output.size()), buffer.size() - 1);
        std::memcpy(buffer.data(), r->output.constData(), n);
        buffer[n] = '\0';
    }
    return r->status;
}

int ReplayMeterDevice::open(quint16 vendorId, quint16 productId) {
    const TrafficRecord* r = take({0, TrafficEntry::Open, vendorId, productId, {}, 0, {}});
    return r != nullptr ? r->status : -1;
}

int ReplayMeterDevice::read(std::span<quint8> buffer) {
    const TrafficRecord* r = take({0, TrafficEntry::Read, int(buffer.size()), 0, {}, 0, {}});
    if (r == nullptr) {
        return -1;
    }
    // For a parsed log, the size check in take and the parser's exact-length rule make n equal the
    // buffer size, so the whole buffer is filled.
    const std::size_t n = std::min<std::size_t>(std::size_t(r->output.size()), buffer.size());
    std::memcpy(buffer.data(), r->output.constData(), n);
    return r->status;
}

int ReplayMeterDevice::setTimeouts(int readMs, int writeMs) {
    const TrafficRecord* r = take({0, TrafficEntry::Timeouts, readMs, writeMs, {}, 0, {}});
    return r != nullptr ? r->status : -1;
}

int ReplayMeterDevice::writeCommand(std::span<const quint8> command) {
    // The command is compared byte for byte, so a different poll sequence number in byte 5 alone
    // counts as a divergence.
    const TrafficRecord* r =
        take({0,
              TrafficEntry::Command,
              0,
              0,
              QByteArray(reinterpret_cast<const char*>(command.data()), qsizetype(command.size())),
              0,
              {}});
    return r != nullptr ? r->status : -1;
}

int ReplayMeterDevice::writeData(std::span<const quint8> block) {
    const TrafficRecord* r =
        take({0,
              TrafficEntry::Data,
              0,
              0,
              QByteArray(reinterpret_cast<const char*>(block.data()), qsizetype(block.size())),
              0,
              {}});
    return r != nullptr ? r->status : -1;
}

} // namespace kor57
