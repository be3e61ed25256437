/*
 * Holds the build-stamped version text and writes it into an assigned label, both on assignment
 * and again whenever Loaded is called.
 */
#include "app/ui/version_info_label.h"

#include "kor57_version.h"

namespace kor57 {

TVersionInfo::TVersionInfo(QObject* parent)
    : QObject(parent), fileVersion_(QStringLiteral(KOR57_VERSION_TEXT)) {
    setObjectName(QStringLiteral("VersionInfo1"));
}

void TVersionInfo::setFileVersionLabel(QLabel* label) {
    label_ = label;
    Loaded();
}

void TVersionInfo::Loaded() {
    if (label_) {
        label_->setText(fileVersion_);
    }
}

} // namespace kor57
