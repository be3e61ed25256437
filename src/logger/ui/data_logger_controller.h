#pragma once

#include "graph/ui/graph_window.h"
#include "logger/data_logger_state.h"
#include "logger/data_set_chart.h"
#include "logger/data_set_list_model.h"
#include "platform/date_time.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QMdiArea;

namespace kor57 {

class MeterSession;

// The data logger window and its commands: Load Data (the download with its progress window),
// the data set list and the set shown in the chart, the change of a set's start, the collection
// files, and the question about an unsaved download when the window closes. It owns the data
// sets of the last memory image and whether a download is unsaved; it shows them and passes the
// user's choices on.
class DataLoggerController : public QObject, public GraphPolicy {
    Q_OBJECT
public:
    // The data logger window is made in area, with the context contextOf() gives; frame is the
    // window that the window's size is taken from and that dialogs belong to.
    DataLoggerController(MeterSession& session, QMdiArea& area,
                         std::function<GraphContext()> contextOf, QWidget* frame,
                         QObject* parent = nullptr);

    // What the data logger keeps between commands.
    struct State {
        // The data sets of the last memory image (downloaded or opened) and whether the
        // temporary image file still holds that image.
        DataLoggerState dataLogger;
        // DataLoggerUnsaved: a download from the meter that has not been saved yet. Set by the
        // download; cleared when the data logger window closes or its close question is
        // answered Yes (with a file written) or No.
        bool DataLoggerUnsaved = false;
    };
    State& state() { return state_; }
    const State& state() const { return state_; }

    // The "DataLogger" window, when it is open.
    TfrmGraph* window() const { return window_.data(); }
    DataSetListModel& listModel() { return list_; }
    // The set shown in the chart, or -1.
    int shownSet() const { return shown_.set; }

    // Load Data: the meter's memory into the data sets, set 1 into the chart.
    void LoadData1Click();
    // Makes sure the data logger window exists, in its normal state. A new window's chart
    // covers from .. to with the given number of empty points.
    TfrmGraph* OpenDataLoggerWindow(DateTime from, DateTime to, int points);
    // Data set k into the chart, the statistics and the cursor slider.
    void ShowDataSet(int k);
    // Asks for a new start of data set k and applies it.
    void ChangeSetStart(int k);
    // File > Open, "Open a data set collection file": true when the data sets were replaced.
    bool OpenCollectionFile();

    // GraphPolicy of the data logger window: Save offers the collection file or the shown set;
    // closing with an unsaved download asks first.
    bool save(TfrmGraph& window) override;
    bool mayClose(TfrmGraph& window) override;
    void closed(TfrmGraph& window) override;

private:
    UserDialogs& dialogs() { return dialogs_; }
    void listReloaded();

    MeterSession& session_;
    QMdiArea& area_;
    std::function<GraphContext()> contextOf_;
    UserDialogs& dialogs_;
    QWidget* frame_;
    State state_;
    DataSetListModel list_;
    DataSetDisplay shown_;
    QPointer<TfrmGraph> window_;
};

} // namespace kor57
