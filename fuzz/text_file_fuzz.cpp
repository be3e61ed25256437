// libFuzzer target: any bytes as a list file, read with either separator and graphed, in a
// locale with a decimal point and in one with a decimal comma. Reading and graphing must never
// crash or read out of bounds; the rows and cells must stay within the list's limits.
#include "chart/chart_model.h"
#include "files/list_table.h"
#include "files/table_graph.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QLocale>
#include <cstddef>
#include <cstdint>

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
    }
    return 0;
}
