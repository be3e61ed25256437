#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>

namespace kor57 {

// The program's version text, written into a label of the window it sits on. The text is the
// version the build stamped into the program.
class TVersionInfo : public QObject {
    Q_OBJECT
public:
    explicit TVersionInfo(QObject* parent = nullptr);

    // The version text, e.g. "1.0.0".
    const QString& FileVersion() const { return fileVersion_; }

    // The label that shows the version; it is written at once. A destroyed label is forgotten.
    QLabel* FileVersionLabel() const { return label_; }
    void setFileVersionLabel(QLabel* label);
    // Writes the text into the label again (when its window has been loaded).
    void Loaded();

private:
    QString fileVersion_;
    QPointer<QLabel> label_;
};

} // namespace kor57
