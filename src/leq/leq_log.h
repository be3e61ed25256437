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
    // Appends the reading's line. False when the line could not be written: then the log is
    // closed (what reached it stays), failed() is true and errorString() says why.
    bool write(const QString& timeText, float level);
    // A line could not be written since the log was opened.
    bool failed() const { return failed_; }
    // The system's reason ("No space left on device").
    QString errorString() const { return error_; }
    QString path() const { return path_; }

private:
    QFile file_;
    QString path_; // a file opened from its descriptor keeps no name of its own
    bool failed_ = false;
    QString error_;
};

} // namespace kor57
