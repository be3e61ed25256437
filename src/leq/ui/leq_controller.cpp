#include "leq/ui/leq_controller.h"

#include "leq/ui/leq_graphs.h"
#include "platform/user_dialogs.h"
#include "session/meter_session.h"

#include <QChildEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace kor57 {

LeqController::LeqController(MeterSession& session, QMdiArea& area, GraphContext context,
                             QObject* parent)
    : QObject(parent), session_(session), area_(area), context_(std::move(context)) {
    // Every graph window, wherever it is made, gets its "CAL Leq" here: each new MDI child is
    // looked at when it is first polished, and at every activation for good measure.
    viewport_ = area_.viewport();
    viewport_->installEventFilter(this);
    connect(&area_, &QMdiArea::subWindowActivated, this,
            [this](QMdiSubWindow* sub) { watch(sub); });
    for (QMdiSubWindow* sub : area_.subWindowList()) {
        watch(sub);
    }
}

bool LeqController::eventFilter(QObject* watched, QEvent* event) {
    // The viewport is compared by the pointer kept at the start: while the MDI area is being
    // destroyed it must not be asked for anything.
    if (watched == viewport_ && event->type() == QEvent::ChildPolished) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        watch(qobject_cast<QMdiSubWindow*>(child));
    }
    return QObject::eventFilter(watched, event);
}

void LeqController::watch(QWidget* subWindow) {
    auto* sub = qobject_cast<QMdiSubWindow*>(subWindow);
    auto* graph = sub != nullptr ? qobject_cast<TfrmGraph*>(sub->widget()) : nullptr;
    if (graph != nullptr) {
        connect(graph, &TfrmGraph::calLeqRequested, this, &LeqController::bunCalLEQClick,
                Qt::UniqueConnection);
    }
}

void LeqController::bunCalLEQClick() {
    if (auto* source = qobject_cast<TfrmGraph*>(sender())) {
        (void)CalculateLeq(*source);
    }
}

TfrmGraph* LeqController::CalculateLeq(TfrmGraph& source) {
    return ShowLeqCurveWindow(source, area_);
}

TfrmLEQ* LeqController::LEQ1Click() {
    if (session_.state().panel.MeterRecording) {
        if (context_.dialogs != nullptr) {
            context_.dialogs->message(MeterRecordingMessage);
        }
        return window_;
    }
    if (!window_) {
        window_ = TfrmLEQ::CreateLeqWindow(session_, area_, context_);
    }
    if (QMdiSubWindow* sub = window_->subWindow()) {
        sub->showNormal();
        area_.setActiveSubWindow(sub);
    }
    window_->update();
    return window_;
}

bool LeqController::SaveWindow(QWidget* window) {
    auto* leq = qobject_cast<TfrmLEQ*>(window);
    return leq != nullptr && leq->SaveTable();
}

} // namespace kor57
