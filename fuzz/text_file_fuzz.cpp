// libFuzzer target: any bytes as a list file, read with either separator and graphed, in a
// locale with a decimal point and in one with a decimal comma. Reading and graphing must never
// crash or read out of bounds; the rows and cells must stay within the list's limits. Read from
// a file with its second half read on a thread of its own, it must read as it reads in one
// piece.
#include "chart/chart_model.h"
#include "files/list_table.h"
#include "files/table_graph.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The bytes as a file of their own, in memory.
struct MemoryFile {
    int handle = -1;
    explicit MemoryFile(const QByteArray& bytes) : handle(memfd_create("fuzz", 0)) {
        if (handle < 0 || write(handle, bytes.constData(), size_t(bytes.size())) != bytes.size()) {
            __builtin_trap();
        }
    }
    ~MemoryFile() { close(handle); }

    kor57::ListReadResult read(QChar separator, kor57::ListTableModel::Storage storage,
                               kor57::ListTableModel& table, qint64 halvesFrom) const {
        lseek(handle, 0, SEEK_SET);
        QFile file;
        if (!file.open(handle, QIODevice::ReadOnly)) {
            __builtin_trap();
        }
        kor57::ListReadOptions options;
        options.storage = storage;
        options.halvesFrom = halvesFrom;
        return kor57::ReadListText(file, separator, table, "fuzz", {}, options);
    }
};

bool sameValues(const kor57::ListTableModel& a, const kor57::ListTableModel& b) {
    if (a.rows() != b.rows()) {
        return false;
    }
    for (int row = 0; row < a.rows(); ++row) {
        const kor57::ListTableModel::RowValues x = a.rowValues(row);
        const kor57::ListTableModel::RowValues y = b.rowValues(row);
        if (x.readable != y.readable || (x.has(x.Time) && x.x != y.x) ||
            (x.has(x.Level) && x.level[0] != y.level[0]) ||
            (x.has(x.SecondLevel) && x.level[1] != y.level[1])) {
            return false;
        }
    }
    for (int row = 0; row < a.rows(); ++row) {
        for (int column = 1; column <= kor57::ListTableModel::FieldCount; ++column) {
            if (a.cell(row, column) != b.cell(row, column)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    static const QLocale locales[] = {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)};
    for (int run = 0; run < 4; ++run) {
        QLocale::setDefault(locales[run / 2]);
        const QChar separator = run % 2 == 0 ? QChar(u'\t') : QChar(u',');
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        kor57::ListTableModel table;
        const kor57::ListReadResult read = kor57::ReadListText(buffer, separator, table, "fuzz");
        if (read.rows != table.rows() || qint64(table.rows()) > qint64(size) + 1) {
            __builtin_trap();
        }
        for (int row = 0; row < table.rows(); ++row) {
            qsizetype length = 0;
            for (int column = 1; column <= kor57::ListTableModel::FieldCount; ++column) {
                length += table.cell(row, column).size();
            }
            if (length > kor57::ListTableModel::MaxLineLength) {
                __builtin_trap();
            }
        }
        kor57::ChartModel chart;
        QString error;
        if (!kor57::GraphListTable(table, chart, QString(), &error) && error.isEmpty()) {
            __builtin_trap();
        }
        if (run != int(size % 4)) {
            continue; // one of the four each input, for speed
        }
        const MemoryFile file(bytes);
        kor57::ListTableModel whole;
        kor57::ListTableModel halves;
        const auto storage = size % 8 < 4 ? kor57::ListTableModel::Storage::TextAndValues
                                          : kor57::ListTableModel::Storage::ValuesOnly;
        const kor57::ListReadResult a =
            file.read(separator, storage, whole, std::numeric_limits<qint64>::max());
        const kor57::ListReadResult b = file.read(separator, storage, halves, 1);
        if (a.outcome != b.outcome || a.rows != b.rows || a.stoppedAtLine != b.stoppedAtLine ||
            a.message != b.message || !sameValues(whole, halves)) {
            __builtin_trap();
        }
    }
    return 0;
}
