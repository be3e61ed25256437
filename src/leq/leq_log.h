#pragma once

#include <QFile>
#include <QString>

namespace kor57 {

// The reading log of an LEQ measurement (temp/LEQ.txt in the program folder): one line per
// good reading with the reading's time text, a tab and its level with one decimal, CR LF.
// It is made afresh when a measurement starts and closed when the measurement ends. A log that
// cannot be made leaves the measurement without a log.
class LeqLog {
public:
    // Closes a log that is open, then creates the file afresh (replacing an existing one, and
    // making its folder when missing). False when it cannot be created, or when the name is a
    // symbolic link or anything but a regular file.
    bool open(const QString& path);
    void close();
    bool isOpen() const { return file_.isOpen(); }
    void write(const QString& timeText, float level);

private:
    QFile file_;
};

} // namespace kor57
