#pragma once

#include "realtime/ui/setup_real_time_dialog.h"
#include "support/scripted_user_dialogs.h"

#include <QDialog>
#include <QString>
#include <gtest/gtest.h>

namespace kor57::test {

// The next Run's set-up dialog answers Start with this sampling rate and number of points.
inline void AnswerRealTimeSetup(ScriptedUserDialogs& dialogs, const QString& rate,
                                const QString& count) {
    dialogs.execNext([rate, count](QDialog& dialog) {
        auto* setup = qobject_cast<TfrmSetupRealTime*>(&dialog);
        EXPECT_NE(setup, nullptr);
        if (setup == nullptr) {
            return int(QDialog::Rejected);
        }
        setup->txtRate->setEditText(rate);
        setup->edtRealTimeNo->setText(count);
        return int(QDialog::Accepted);
    });
}

} // namespace kor57::test
